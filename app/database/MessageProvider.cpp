#include "MessageProvider.h"

#include "DatabaseLog.h"
#include "StoreDatabase.h"

#include <stdexcept>

MessageProvider::MessageProvider(QString chatId)
    : m_chatId(std::move(chatId))
{
}

qint64 MessageProvider::insertMessage(const ChatMessage &message, const QString &shortMsg)
{
    updateShortMsg(shortMsg);
    const qint64 rowId = insertRow(storeDatabase().chatDetail(), m_chatId, message);
    storeDatabase().searchIndex().catchUpSoon();
    return rowId;
}

void MessageProvider::updateShortMsg(const QString &shortMsg)
{
    if (shortMsg.isEmpty())
        return;
    try {
        m_chats.insertOrUpdateShortMsg(m_chatId, shortMsg);
    } catch (const DatabaseError &error) {
        // Issued before the insert and not awaited by it: the message is still stored (and an
        // unusable database fails the insert with its own error).
        qCWarning(norvoDb) << "short message not updated:" << error.message();
    }
}

qint64 MessageProvider::insertRow(const ChatDetailTable &details, const QString &chatId, const ChatMessage &message)
{
    // The JSON is written as its bytes: a large message's copies are megabytes each.
    return details.insert(ChatDetailCompanion::insert(chatId, message.toJson(), message.id,
                                                      ChatMessage::typeName(message.type)));
}

std::vector<ChatDetailData> MessageProvider::latestMessage()
{
    return storeDatabase().messagesWithUuid(m_chatId);
}

std::vector<ChatDetailData> MessageProvider::loadMoreMessage(qint64 cursor)
{
    return storeDatabase().messagesMoreWithUuid(m_chatId, cursor);
}

std::vector<StoredMessageRow> MessageProvider::messagesAfter(qint64 cursor, qint64 limit)
{
    return storeDatabase().messagesAfter(m_chatId, cursor, limit);
}

qint64 MessageProvider::messageCount()
{
    return storeDatabase().messageCount(m_chatId);
}

int MessageProvider::removeLastMessageById(const QString &msgId)
{
    const int removed = storeDatabase().chatDetail().deleteWhere({{"msg_id", msgId}});
    storeDatabase().searchIndex().catchUp();
    return removed;
}

int MessageProvider::clearAllMessage()
{
    const int removed = storeDatabase().chatDetail().deleteWhere({{"uuid", m_chatId}});
    storeDatabase().searchIndex().catchUp();
    return removed;
}

int MessageProvider::saveMaxTokens(const QString &maxTokens)
{
    bool ok = false;
    const qint64 value = maxTokens.trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw std::invalid_argument("The maximum token count is not an integer");
    return m_chats.saveMaxTokens(m_chatId, value);
}

ChatMessage MessageProvider::messageOf(const ChatDetailData &row)
{
    if (!row.msg)
        throw DatabaseError(QStringLiteral("Message row %1 of table \"chat_detail\" holds no message").arg(row.id));
    ChatMessageRead read = ChatMessage::fromJson(row.msg->toUtf8());
    if (!read)
        throw DatabaseError(QStringLiteral("Message row %1 of table \"chat_detail\" cannot be read: %2")
                                .arg(row.id)
                                .arg(read.error));
    return std::move(*read.message);
}

std::vector<ChatMessage> MessageProvider::messagesOf(const std::vector<ChatDetailData> &rows)
{
    std::vector<ChatMessage> messages;
    messages.reserve(rows.size());
    for (const ChatDetailData &row : rows) {
        try {
            messages.push_back(messageOf(row));
        } catch (const DatabaseError &error) {
            // One damaged row must not hide the rest of the chat; the row itself stays stored.
            qCWarning(norvoDb) << "message row skipped:" << error.message();
        }
    }
    return messages;
}
