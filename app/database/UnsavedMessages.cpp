#include "UnsavedMessages.h"

#include "DatabaseError.h"
#include "DatabaseLog.h"
#include "MessageProvider.h"
#include "StoreDatabase.h"

#include <QCoreApplication>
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
    if (m_largeWrite)
        return true; // the messages wait behind the large one, which is being stored
    while (!m_waiting.empty()) {
        const Waiting &next = m_waiting.front();
        try {
            if (LargeMessageWrite::suits(next.message) && !m_quitting) {
                startLargeWrite(next);
                return true;
            }
            MessageProvider(next.chatId).insertMessage(next.message, next.shortMsg);
        } catch (const DatabaseError &error) {
            return failWrite(error);
        }
        m_waiting.pop_front();
        if (m_waiting.empty())
            qCInfo(norvoDb) << "every waiting message is stored";
    }
    setFault(Fault::none, {});
    return true;
}

void UnsavedMessages::startLargeWrite(const Waiting &next)
{
    ChatDBManager &db = storeDatabase();
    db.connection(); // an unusable file refuses the message here, as it would any other
    SearchIndex &index = db.searchIndex();
    // The index's own connection writes nothing while the thread indexes the message.
    index.catchUp();
    const QString indexPath =
        index.status() == SearchIndex::Status::unavailable ? QString() : SearchIndex::filePathBeside(db.filePath());
    MessageProvider(next.chatId).updateShortMsg(next.shortMsg);
    m_largeWrite = std::make_unique<LargeMessageWrite>(db.filePath(), indexPath, next.chatId, next.message);
    connect(m_largeWrite.get(), &LargeMessageWrite::finished, this, [this, write = m_largeWrite.get()] {
        if (m_largeWrite.get() == write)
            takeLargeWriteOutcome();
    });
    // Quitting waits for the write, then stores what waits behind it.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &UnsavedMessages::finishAllWrites,
            Qt::UniqueConnection);
    m_largeWrite->start();
}

void UnsavedMessages::finishLargeWrite()
{
    if (!m_largeWrite)
        return;
    m_largeWrite->wait();
    takeLargeWriteOutcome();
}

void UnsavedMessages::takeLargeWriteOutcome()
{
    LargeMessageWrite *write = m_largeWrite.release();
    write->deleteLater(); // it may be the sender of the signal being handled
    const std::optional<DatabaseError> error = write->error();
    if (error) {
        failWrite(*error);
        return;
    }
    m_waiting.pop_front();
    // The messages said meanwhile follow at once: whoever waited for the database sees them too.
    writeWaiting();
}

void UnsavedMessages::finishAllWrites()
{
    m_quitting = true;
    finishLargeWrite();
    writeWaiting();
}

bool UnsavedMessages::failWrite(const DatabaseError &error)
{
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
    finishLargeWrite(); // the message being written is in the database after this
    const auto before = m_waiting.size();
    std::erase_if(m_waiting, [&chatId](const Waiting &waiting) { return waiting.chatId == chatId; });
    if (m_waiting.size() != before)
        emit changed();
}

void UnsavedMessages::forgetMessage(const QString &msgId)
{
    finishLargeWrite(); // the message being written is in the database after this
    const auto before = m_waiting.size();
    std::erase_if(m_waiting, [&msgId](const Waiting &waiting) { return waiting.message.id == msgId; });
    if (m_waiting.size() != before)
        emit changed();
}

void UnsavedMessages::clearForTesting()
{
    finishLargeWrite();
    m_quitting = false;
    m_waiting.clear();
    setFault(Fault::none, {});
    emit changed();
}
