#include "PromptProvider.h"

#include "DatabaseLog.h"
#include "DateTimeText.h"
#include "StoreDatabase.h"
#include "network/Api.h"

#include <exception>

namespace {

const QString promptMark = QStringLiteral("prompt");

PromptInfo promptInfoOf(const PromptListData &row)
{
    PromptInfo info;
    info.promptId = nullableText(row.promptId);
    info.promptTitle = nullableText(row.promptTitle);
    info.promptDesc = nullableText(row.promptDesc);
    info.promptContent = nullableText(row.promptContent);
    info.promptNum = nullableText(row.promptNum);
    return info;
}

QList<PromptInfo> readPromptList(ChatDBManager &db)
{
    QList<PromptInfo> prompts;
    for (const PromptListData &row : db.promptList().select({}, {{"createTime", true}}))
        prompts.append(promptInfoOf(row));
    return prompts;
}

// Sets the prompt mark: replaces the first "prompt" row, or adds one.
void writePromptMark(ChatDBManager &db, const QString &timestamp, const std::vector<ChatTimestampData> &marks)
{
    ChatTimestampCompanion mark;
    mark.timestamp = timestamp;
    mark.timestampType = promptMark;
    if (!marks.empty()) {
        mark.id = marks.front().id;
        db.chatTimestamp().replace(mark);
    } else {
        db.chatTimestamp().insert(mark);
    }
}

} // namespace

QString PromptProvider::getTimestamp()
{
    const auto rows = storeDatabase().chatTimestamp().select({{"timestamp_type", promptMark}}, {}, 1);
    return rows.empty() ? QString(QLatin1String("")) : rows.front().timestamp.value_or(QString(QLatin1String("")));
}

QList<PromptInfo> PromptProvider::getUserPromptList()
{
    ChatDBManager &db = storeDatabase();
    QList<PromptInfo> prompts;
    db.transaction([&] { prompts = readPromptList(db); });
    return prompts;
}

PromptInfo PromptProvider::getPromptById(const QString &promptId)
{
    ChatDBManager &db = storeDatabase();
    PromptInfo info;
    db.transaction([&] {
        const auto rows = db.promptList().select({{"prompt_id", promptId}}, {{"createTime", true}});
        if (!rows.empty())
            info = promptInfoOf(rows.front());
    });
    return info;
}

void PromptProvider::syncPromptList2Db(const PromptInfoModel &model)
{
    ChatDBManager &db = storeDatabase();
    QList<PromptInfo> merged;
    db.transaction([&] {
        for (const PromptInfo &entry : model.promptList) {
            if (entry.type != QLatin1String("0") && entry.type != QLatin1String("1") && entry.type != QLatin1String("2"))
                continue;
            // An entry without a prompt id names no prompt: it is skipped, so that it cannot fail
            // this and every later merge from the same mark.
            if (entry.promptId.isEmpty()) {
                qCWarning(norvoDb) << "synchronised prompt skipped: it has no prompt id";
                continue;
            }
            if (entry.type == QLatin1String("0")) {
                db.promptList().deleteWhere({{"prompt_id", entry.promptId}});
                continue;
            }
            const auto found = db.promptList().select({{"prompt_id", entry.promptId}}, {{"createTime", true}});
            PromptListCompanion row;
            row.promptId = textField(entry.promptId);
            row.promptTitle = textField(entry.promptTitle);
            row.promptDesc = textField(entry.promptDesc);
            row.promptContent = textField(entry.promptContent);
            row.promptNum = textField(entry.promptNum);
            if (!found.empty()) {
                // A change keeps the prompt's place in the list: "createTime" stays.
                row.id = found.front().id;
                row.createTime = found.front().createTime;
                db.promptList().replace(row);
            } else if (entry.type == QLatin1String("1")) {
                row.createTime = DateTimeText::now();
                db.promptList().insert(row, InsertMode::insertOrReplace);
            }
        }
        writePromptMark(db, model.timestamp, db.chatTimestamp().select({{"timestamp_type", promptMark}}));
        merged = readPromptList(db);
        if (merged.isEmpty()) {
            const auto marks = db.chatTimestamp().select({{"timestamp_type", promptMark}});
            if (!marks.empty())
                writePromptMark(db, QString(QLatin1String("")), marks);
        }
    });
    promptList = merged;
}

void PromptProvider::doSyncPrompts()
{
    QString timestamp;
    try {
        promptList = getUserPromptList();
        timestamp = getTimestamp();
    } catch (const DatabaseError &error) {
        // Not reported to the caller: without the local list there is nothing to merge into.
        qCWarning(norvoDb) << "prompt synchronisation not started:" << error.message();
        return;
    }
    Api::syncPrompts(timestamp, [](std::optional<PromptInfoModel> reply) {
        if (!reply)
            return; // no result: the table and the mark stay as they were
        try {
            PromptProvider().syncPromptList2Db(*reply);
        } catch (const DatabaseError &error) {
            // Not reported: the merge was rolled back and the next synchronisation asks again.
            qCWarning(norvoDb) << "prompt merge failed:" << error.message();
        }
    });
}

void PromptProvider::deletePrompt()
{
    ChatDBManager &db = storeDatabase();
    db.transaction([&db] { db.promptList().deleteAll(); });
}

void PromptProvider::deleteTimestamp()
{
    ChatDBManager &db = storeDatabase();
    db.transaction([&db] { db.chatTimestamp().deleteAll(); });
}

void PromptProvider::clearPrompt()
{
    promptList = {};
    std::exception_ptr firstError;
    try {
        deletePrompt();
    } catch (const DatabaseError &) {
        firstError = std::current_exception();
    }
    try {
        deleteTimestamp();
    } catch (const DatabaseError &) {
        if (!firstError)
            firstError = std::current_exception();
    }
    if (firstError)
        std::rethrow_exception(firstError);
}
