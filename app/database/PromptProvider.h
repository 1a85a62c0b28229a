#pragma once

#include "core/CacheProvider.h"
#include "network/models/PromptInfo.h"
#include "network/models/PromptInfoModel.h"

#include <QList>
#include <QString>

// The prompt store: the signed-in user's own prompts in "prompt_list", kept in step with the
// service's prompt list, and one process-wide in-memory copy of that list.
//
// Prompts read from the table carry promptId, promptTitle, promptDesc, promptContent and promptNum;
// a column that is NULL, and `type` and `isUsed`, are null QStrings.
//
// Every operation runs at once, on the calling thread, and throws DatabaseError when the database
// cannot be opened or a statement fails (except doSyncPrompts, which reports nothing).
class PromptProvider : public CacheProvider {
public:
    // The process-wide list, newest first. Replaced whole by doSyncPrompts and by every merge,
    // emptied by clearPrompt. The prompts screen shows this very object and may remove a deleted
    // prompt from it in place. UI thread only.
    static inline QList<PromptInfo> promptList;

    // The prompt synchronisation mark; "" when there is none.
    QString getTimestamp();

    // Every stored prompt, newest "createTime" first.
    QList<PromptInfo> getUserPromptList();

    // The newest stored prompt with this id, or a PromptInfo whose fields are all null.
    PromptInfo getPromptById(const QString &promptId);

    // Merges a /syncPrompts reply in one transaction: entries in list order ("0" deletes every
    // row of the prompt id, "1" changes the stored prompt or adds it, "2" only changes it), then
    // the new mark, then promptList := the stored list; an empty list resets the mark to "" so
    // that the next synchronisation asks for everything. An entry without a prompt id is
    // skipped. On any other error (a refused write) nothing of the merge stays, the old mark and
    // promptList included, and the DatabaseError is thrown.
    void syncPromptList2Db(const PromptInfoModel &model);

    // promptList := the stored list; then asks the service for the changes since the mark and,
    // when a reply arrives (later, on the UI thread), merges it. Returns once the request is
    // sent. Failures are not reported: the table, the mark and promptList then stay as they were.
    void doSyncPrompts();

    // Deletes every stored prompt.
    void deletePrompt();
    // Deletes both synchronisation marks ("chat" and "prompt").
    void deleteTimestamp();
    // Sign-out: promptList := empty, then deletePrompt and deleteTimestamp. Both deletions are
    // tried; the first failure is thrown afterwards.
    void clearPrompt();
};
