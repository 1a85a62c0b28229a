#include "LargeMessageWrite.h"

#include "DatabaseLog.h"
#include "MessageProvider.h"
#include "SearchIndex.h"
#include "SqliteConnection.h"

#include <QThread>

bool LargeMessageWrite::suits(const ChatMessage &message)
{
    return message.text.size() >= minTextLength;
}

LargeMessageWrite::LargeMessageWrite(QString databasePath, QString indexPath, QString chatId, ChatMessage message,
                                     QObject *parent)
    : QObject(parent)
    , m_databasePath(std::move(databasePath))
    , m_indexPath(std::move(indexPath))
    , m_chatId(std::move(chatId))
    , m_message(std::move(message))
{
}

LargeMessageWrite::~LargeMessageWrite()
{
    wait();
}

void LargeMessageWrite::start()
{
    m_thread.reset(QThread::create([this] { write(); }));
    connect(m_thread.get(), &QThread::finished, this, &LargeMessageWrite::finished);
    m_thread->start();
}

bool LargeMessageWrite::isFinished() const
{
    return m_thread && m_thread->isFinished();
}

void LargeMessageWrite::wait()
{
    if (m_thread)
        m_thread->wait();
}

void LargeMessageWrite::write()
{
    try {
        SqliteConnection connection(m_databasePath);
        const ChatDetailTable details([&connection]() -> SqliteConnection & { return connection; });
        const qint64 rowId = MessageProvider::insertRow(details, m_chatId, m_message);
        if (m_indexPath.isEmpty())
            return;
        try {
            SearchIndex::indexStoredMessage(connection, m_indexPath, rowId);
        } catch (const DatabaseError &error) {
            // The message is stored; only a search misses it, until the index is rebuilt.
            qCWarning(norvoDb) << "large message stored but not indexed:" << error.message();
        }
    } catch (const DatabaseError &error) {
        m_error = error;
    }
}
