#pragma once

#include "ChatExportFormat.h"
#include "database/MessageProvider.h"

#include <QObject>
#include <QSaveFile>
#include <QString>

// Writes one chat's stored messages to a file, a chunk of rows per turn of the event loop, so a
// chat of ten thousand messages never holds up the window. The file appears only when it is
// complete: a failed or abandoned export leaves no partial file behind.
class ChatExporter : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 chunkRows = 250;

    ChatExporter(const QString &chatId, ChatExportFormat format, const QString &filePath, QObject *parent = nullptr);

    // Starts writing; progressed, then finished or failed, follow from the event loop.
    void start();
    // Writes everything before returning (for measuring the export itself). Returns whether the
    // file was written; `failed` tells why not.
    bool runToEnd();

    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    const QString &filePath() const { return m_filePath; }

signals:
    void progressed(qint64 done, qint64 total);
    void finished(const QString &filePath);
    void failed(const QString &reason);

private:
    enum class Step { more, complete, failure };
    Step open();
    Step writeChunk();
    Step fail(const QString &reason);
    void step();

    MessageProvider m_store;
    ChatExportFormat m_format;
    QString m_filePath;
    QSaveFile m_file;
    qint64 m_cursor = 0;
    qint64 m_done = 0;
    qint64 m_total = 0;
};
