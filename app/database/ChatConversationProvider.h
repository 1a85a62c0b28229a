#pragma once

#include "ChatTables.h"
#include "core/CacheProvider.h"
#include "network/models/SyncChatListModel.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class PromptProvider;

// The chat list store: the table "chat_conversation" kept in step with the service's chat list,
// and the per-chat short message and maximum token count.
//
// Every operation runs at once, on the calling thread, and throws DatabaseError when the database
// cannot be opened or a statement fails.
class ChatConversationProvider : public CacheProvider {
public:
    ChatConversationProvider();
    ~ChatConversationProvider() override;

    // The chat synchronisation mark: the "timestamp" of the "chat" row of "chat_timestamp"; ""
    // when there is none (which asks the service for the whole list).
    QString getTimestamp();

    // Merges a /syncChatList reply into the table in one transaction (entries in list order: "1"
    // adds or changes a chat of the signed-in user, "0" deletes it; then the new mark), and
    // returns the signed-in user's chats in display order (newest "updateTime" first, then newest
    // "createTime"). With nullopt only the list is read. An entry without a chat id, or with a
    // creation time that is not a date-time text, is skipped. On any other error (a refused
    // write) nothing of the merge stays, the old mark included, and the DatabaseError is thrown.
    // A deleted chat's own-key options (ChatOptionsStore) go with it once the merge is in.
    std::vector<ChatConversationData> syncChatList2Db(const std::optional<SyncChatListModel> &model);

    // Sets the chat's short message, with the current local time as "updateTime" (which moves the
    // chat to the top of the list). Returns the number of rows changed (0 for an unknown chat).
    int insertOrUpdateShortMsg(const QString &chatId, const QString &shortMsg);

    // Sets the chat's maximum token count. Returns the number of rows changed.
    int saveMaxTokens(const QString &chatId, qint64 maxTokens);

private:
    // A chat's own-key options go with the chat.
    static void forgetChatOptions(const QStringList &chatIds);
    PromptProvider &promptProvider();
    std::unique_ptr<PromptProvider> m_promptProvider; // made on first need
};
