#include "UnsavedMessages.h"

#include "DatabaseError.h"
#include "DatabaseLog.h"
#include "MessageProvider.h"
#include "StoreDatabase.h"

#include <sqlite3.h>

UnsavedMessages &UnsavedMessages::instance()
{
    static UnsavedMessages *messages = new UnsavedMessages; // lives until the process ends
    return *messages;
}

bool UnsavedMessages::store(const QString &chatId, const ChatMessage &message, const QString &shortMsg)
{
    m_waiting.push_back({chatId, message, shortMsg});
    const bool stored = writeWaiting();
    if (!stored)
        emit changed(); // one more waits
    return stored;
}

bool UnsavedMessages::retry()
{
    return writeWaiting();
}

bool UnsavedMessages::writeWaiting()
{
    while (!m_waiting.empty()) {
        const Waiting &next = m_waiting.front();
        try {
            MessageProvider(next.chatId).insertMessage(next.message, next.shortMsg);
        } catch (const DatabaseError &error) {
            qCWarning(norvoDb) << "message kept in memory," << m_waiting.size() << "waiting:" << error.message();
            setFault(faultOf(error.sqliteCode()), error.message());
            // A connection that SQLite opened read-only stays so: the next try opens the file again.
            try {
                storeDatabase().closeConnection();
            } catch (const DatabaseError &) {
                // No database object: nothing is open.
            }
            return false;
        }
        m_waiting.pop_front();
        if (m_waiting.empty())
            qCInfo(norvoDb) << "every waiting message is stored";
    }
    setFault(Fault::none, {});
    return true;
}

void UnsavedMessages::setFault(Fault fault, const QString &detail)
{
    if (fault == m_fault && detail == m_detail)
        return;
    m_fault = fault;
    m_detail = detail;
    emit changed();
}

UnsavedMessages::Fault UnsavedMessages::faultOf(int sqliteCode)
{
    switch (sqliteCode & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return Fault::readOnly;
    case SQLITE_FULL:
        return Fault::diskFull;
    default:
        return Fault::unusable;
    }
}

std::vector<ChatMessage> UnsavedMessages::waitingIn(const QString &chatId) const
{
    std::vector<ChatMessage> messages;
    for (auto it = m_waiting.rbegin(); it != m_waiting.rend(); ++it) {
        if (it->chatId == chatId)
            messages.push_back(it->message);
    }
    return messages;
}

void UnsavedMessages::forgetChat(const QString &chatId)
{
    const auto before = m_waiting.size();
    std::erase_if(m_waiting, [&chatId](const Waiting &waiting) { return waiting.chatId == chatId; });
    if (m_waiting.size() != before)
        emit changed();
}

void UnsavedMessages::forgetMessage(const QString &msgId)
{
    const auto before = m_waiting.size();
    std::erase_if(m_waiting, [&msgId](const Waiting &waiting) { return waiting.message.id == msgId; });
    if (m_waiting.size() != before)
        emit changed();
}

void UnsavedMessages::clearForTesting()
{
    m_waiting.clear();
    setFault(Fault::none, {});
    emit changed();
}
