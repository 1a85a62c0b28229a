#include "ChatExporter.h"

#include "database/DatabaseError.h"

#include <QTimer>

ChatExporter::ChatExporter(const QString &chatId, ChatExportFormat format, const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_store(chatId)
    , m_format(std::move(format))
    , m_filePath(filePath)
    , m_file(filePath)
{
}

void ChatExporter::start()
{
    if (open() == Step::more)
        QTimer::singleShot(0, this, &ChatExporter::step);
}

bool ChatExporter::runToEnd()
{
    Step state = open();
    while (state == Step::more)
        state = writeChunk();
    return state == Step::complete;
}

void ChatExporter::step()
{
    if (writeChunk() == Step::more)
        QTimer::singleShot(0, this, &ChatExporter::step);
}

ChatExporter::Step ChatExporter::open()
{
    try {
        m_total = m_store.messageCount();
    } catch (const DatabaseError &error) {
        return fail(error.message());
    }
    if (!m_file.open(QIODevice::WriteOnly))
        return fail(m_file.errorString());
    if (m_file.write(m_format.head()) < 0)
        return fail(m_file.errorString());
    emit progressed(0, m_total);
    return Step::more;
}

ChatExporter::Step ChatExporter::writeChunk()
{
    std::vector<StoredMessageRow> rows;
    try {
        rows = m_store.messagesAfter(m_cursor, chunkRows);
    } catch (const DatabaseError &error) {
        return fail(error.message());
    }
    if (rows.empty()) {
        if (m_file.write(m_format.tail()) < 0 || !m_file.commit())
            return fail(m_file.errorString());
        emit finished(m_filePath);
        return Step::complete;
    }
    QByteArray text;
    for (const StoredMessageRow &row : rows)
        text += m_format.row(row);
    if (m_file.write(text) < 0)
        return fail(m_file.errorString());
    m_cursor = rows.back().id;
    m_done += qint64(rows.size());
    emit progressed(m_done, std::max(m_total, m_done));
    return Step::more;
}

ChatExporter::Step ChatExporter::fail(const QString &reason)
{
    m_file.cancelWriting();
    emit failed(reason);
    return Step::failure;
}
