#pragma once

#include "database/ChatMessage.h"

#include <QString>

// Makes the message records the chat view shows and the message store keeps.
class MessageBuilder {
public:
    static inline const QString userId = QStringLiteral("111");
    static inline const QString agentId = QStringLiteral("444");

    explicit MessageBuilder(const QString &chatName);

    ChatMessage questionMsg(const QString &text) const;
    // An agent reply with its tips line ("" for none) as metadata.
    ChatMessage agentReplyMsg(const QString &tips, const QString &text) const;
    ChatMessage errorReplyMsg(const QString &text) const;
    ChatMessage nullReplyMsg(const QString &text) const;

    // Whether `message` is the user's, a question.
    static bool isQuestion(const ChatMessage &message) { return message.author.id == userId; }

    // The agent: id "444", named by the first character of the chat name, or "X".
    const ChatAuthor &agentRole() const { return m_agent; }
    // The first whole character of `name` (a base letter with its combining marks), or "X".
    static QString avatarLetter(const QString &name);

private:
    static ChatMessage textMessage(const ChatAuthor &author, const QString &text);

    ChatAuthor m_agent;
};
