#pragma once

#include "ChatMessage.h"

#include <QObject>
#include <QString>
#include <deque>
#include <vector>

// The messages the database refused to store, kept in memory in the order they were said until
// it takes writes again. Every later store first writes the ones waiting (so that the order of
// "id" stays the order of the conversation), and retry() tries on demand. One per process: a
// chat screen that closes leaves its unsaved messages here, and shows them again when reopened.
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
    // every message still waiting. False when it was kept in memory instead.
    bool store(const QString &chatId, const ChatMessage &message, const QString &shortMsg);
    // Writes the waiting messages now. False when some are still waiting.
    bool retry();

    // The messages of `chatId` still waiting, newest first.
    std::vector<ChatMessage> waitingIn(const QString &chatId) const;
    // Drops the waiting messages of a chat (cleared), or one message (taken back for a retry).
    void forgetChat(const QString &chatId);
    void forgetMessage(const QString &msgId);

    int count() const { return int(m_waiting.size()); }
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
    // Writes the waiting messages in order; stops at the first refusal.
    bool writeWaiting();
    void setFault(Fault fault, const QString &detail);

    std::deque<Waiting> m_waiting;
    Fault m_fault = Fault::none;
    QString m_detail;
};
