#pragma once

#include "ChatExportFormat.h"
#include "ChatExporter.h"

#include <QObject>
#include <QString>
#include <QTimer>

// The export of one chat, from the file the user chooses to the toast that ends it: one at a time,
// with its progress shown once it has run long enough to be noticed.
class ChatExportJob : public QObject {
    Q_OBJECT
public:
    // How long an export runs before its progress shows.
    static constexpr int progressDelayMs = 300;

    explicit ChatExportJob(QObject *parent = nullptr);

    bool running() const { return m_exporter != nullptr; }
    // The share written, 0 to 1.
    double progress() const;
    bool progressVisible() const { return running() && m_slow; }

    // Asks for a file named after the chat, then writes the chat to it as `format` ("markdown" or
    // "json"). Nothing for another format, or while an export runs.
    void ask(const QString &format, const ChatExportFormat::Chat &chat);

signals:
    // Started, progressed or ended.
    void changed();

private:
    void start(ChatExportFormat::Kind kind, const ChatExportFormat::Chat &chat, const QString &path);
    void end(const QString &toast);

    ChatExporter *m_exporter = nullptr; // the export being written, a child of this object
    bool m_slow = false;
    QTimer m_slowTimer;
};
