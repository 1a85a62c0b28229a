#pragma once

#include "ChatConversationProvider.h"
#include "ChatDBManager.h"
#include "ChatMessage.h"
#include "ChatTables.h"

#include <QString>
#include <vector>

// The messages of one chat in "chat_detail", newest first in pages of 20. A row's "id" grows
// with every insert, so the lowest "id" of a page is the cursor for the next older page.
//
// Every operation runs at once, on the calling thread, and throws DatabaseError when the database
// cannot be opened or a statement fails.
class MessageProvider {
public:
    static constexpr int pageSize = 20;

    explicit MessageProvider(QString chatId);

    const QString &chatId() const { return m_chatId; }

    // Stores a message of the chat. A non-empty `shortMsg` (already cut by the caller) first
    // becomes the chat's short message in the chat list; that update is independent of the
    // insert and may stay applied when the insert fails. Returns the new row's "id".
    qint64 insertMessage(const ChatMessage &message, const QString &shortMsg);
    // Makes a non-empty `shortMsg` the chat's short message in the chat list; a failure is only
    // logged (the message's own insert does not depend on it).
    void updateShortMsg(const QString &shortMsg);

    // The newest 20 messages of the chat, newest first.
    std::vector<ChatDetailData> latestMessage();
    // The next 20 messages older than the row `cursor`, newest first; empty at the oldest.
    std::vector<ChatDetailData> loadMoreMessage(qint64 cursor);

    // The next `limit` messages stored after the row `cursor`, oldest first (cursor 0: from the
    // first); empty at the newest. For reading a whole chat in stored order, a chunk at a time.
    std::vector<StoredMessageRow> messagesAfter(qint64 cursor, qint64 limit);
    // How many messages the chat has.
    qint64 messageCount();

    // Deletes every message with this message id (in any chat). Returns the rows deleted.
    int removeLastMessageById(const QString &msgId);
    // Deletes every message of the chat. Returns the rows deleted.
    int clearAllMessage();

    // Stores the chat's maximum token count given as decimal text. Throws std::invalid_argument,
    // writing nothing, when the text is not an integer. Returns the rows changed.
    int saveMaxTokens(const QString &maxTokens);

    // Inserts the row of `message` of chat `chatId` through `details` (of any connection).
    // Returns the new row's "id".
    static qint64 insertRow(const ChatDetailTable &details, const QString &chatId, const ChatMessage &message);

    // The message record a row holds. Throws DatabaseError when "msg" is null or cannot be read.
    static ChatMessage messageOf(const ChatDetailData &row);
    // The records of a page, in the page's order. A row that cannot be read is left out (and
    // logged under norvo.db); the others are shown.
    static std::vector<ChatMessage> messagesOf(const std::vector<ChatDetailData> &rows);

private:
    QString m_chatId;
    ChatConversationProvider m_chats;
};
