#pragma once

#include "ChatMessage.h"
#include "DatabaseError.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QThread;

// Stores one large message (a reply of megabytes) on a thread of its own, through a connection of
// its own to the same file, and indexes it for search there as well: turning it into JSON,
// writing it and indexing it on the UI thread held the window for seconds.
//
// It only writes. Keeping the order of the stored rows is the caller's part (UnsavedMessages
// stores nothing else until this one is done), and so is waiting for it before any other use of
// the database. The write runs to its end once started; the destructor waits for it.
class LargeMessageWrite : public QObject {
    Q_OBJECT
public:
    // Messages with at least this many characters of text are written on the thread.
    static constexpr qsizetype minTextLength = 64 * 1024;
    static bool suits(const ChatMessage &message);

    // `indexPath`: the search index file to index the message in; empty when the index is not in use.
    LargeMessageWrite(QString databasePath, QString indexPath, QString chatId, ChatMessage message,
                      QObject *parent = nullptr);
    ~LargeMessageWrite() override;

    void start();
    bool isFinished() const;
    // Blocks until the write has ended.
    void wait();
    // Once finished: why the message was not stored, or nothing when it was.
    const std::optional<DatabaseError> &error() const { return m_error; }

signals:
    // On the thread that created this object, once the write has ended.
    void finished();

private:
    void write();

    const QString m_databasePath;
    const QString m_indexPath;
    const QString m_chatId;
    const ChatMessage m_message;
    std::optional<DatabaseError> m_error;
    std::unique_ptr<QThread> m_thread;
};
