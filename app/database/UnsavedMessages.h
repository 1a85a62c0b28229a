#pragma once

#include "ChatMessage.h"
#include "LargeMessageWrite.h"

#include <QObject>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

// The messages the database refused to store, kept in memory in the order they were said until
// it takes writes again. Every later store first writes the ones waiting (so that the order of
// "id" stays the order of the conversation), and retry() tries on demand. One per process: a
// chat screen that closes leaves its unsaved messages here, and shows them again when reopened.
//
// A large message (a reply of megabytes) is written on a thread of its own (LargeMessageWrite);
// until it is stored it waits here like a refused one, and the messages after it wait behind it.
// Any other use of the database waits for it first (storeDatabase() calls finishLargeWrite()),
// and so does the end of the program: what was said is stored in order, whatever comes next.
class UnsavedMessages : public QObject {
    Q_OBJECT
public:
    // Why the last write failed.
    enum class Fault {
        none,
        readOnly, // the file or its folder cannot be written
        diskFull,
        unusable, // the file is no usable database, or lacks a table
    };
    Q_ENUM(Fault)

    static UnsavedMessages &instance();

    // Stores `message` of chat `chatId` (with the chat list's short message, "" for none) after
    // every message still waiting. False when the database refused it: it was kept in memory.
    bool store(const QString &chatId, const ChatMessage &message, const QString &shortMsg);
    // Writes the waiting messages now. False when some are still waiting.
    bool retry();
    // Waits for a large message being written on its own thread, if any, takes its outcome and
    // writes the messages that waited behind it.
    void finishLargeWrite();

    // The messages of `chatId` still waiting, newest first.
    std::vector<ChatMessage> waitingIn(const QString &chatId) const;
    // Drops the waiting messages of a chat (cleared), or one message (taken back for a retry).
    void forgetChat(const QString &chatId);
    void forgetMessage(const QString &msgId);

    int count() const { return int(m_waiting.size()); }
    // Whether a large message is being written on its own thread.
    bool isWritingLarge() const { return m_largeWrite != nullptr; }
    // The fault of the last write that failed; none once every message is stored.
    Fault fault() const { return m_fault; }
    // The database error behind the fault (English, for the log).
    QString detail() const { return m_detail; }

    static Fault faultOf(int sqliteCode);

    // Tests start with nothing waiting.
    void clearForTesting();

signals:
    void changed();

private:
    UnsavedMessages() = default;
    struct Waiting {
        QString chatId;
        ChatMessage message;
        QString shortMsg;
    };
    // Writes the waiting messages in order; stops at the first refusal, and at a large message,
    // which goes on on its own thread (then: true).
    bool writeWaiting();
    void startLargeWrite(const Waiting &next);
    // The large write has ended: its message is stored, or waits as refused.
    void takeLargeWriteOutcome();
    bool failWrite(const DatabaseError &error);
    // The program quits: the large write ends, and every message waiting is written here and now.
    void finishAllWrites();
    void setFault(Fault fault, const QString &detail);

    std::deque<Waiting> m_waiting;
    // The write of the first waiting message, when it runs on its own thread.
    std::unique_ptr<LargeMessageWrite> m_largeWrite;
    bool m_quitting = false;
    Fault m_fault = Fault::none;
    QString m_detail;
};
