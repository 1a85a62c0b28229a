/*
 * Builds the message records of one chat: each message gets a new brace-less UUID, the current
 * time in milliseconds since the epoch and the text type. The author is either a user made on each
 * call or the agent made once in the constructor.
 */
#include "MessageBuilder.h"

#include <QDateTime>
#include <QTextBoundaryFinder>
#include <QUuid>

MessageBuilder::MessageBuilder(const QString &chatName)
{
    m_agent.id = agentId;
    m_agent.firstName = avatarLetter(chatName);
}

QString MessageBuilder::avatarLetter(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("X");
    // The first boundary after the start ends the first grapheme, so "e" followed by a combining
    // accent gives 2 and both code units are kept; a result of 0 or -1 falls back to one code
    // unit.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1);
}

ChatMessage MessageBuilder::questionMsg(const QString &text) const
{
    ChatAuthor user;
    user.id = userId;
    user.role = QStringLiteral("user");
    return textMessage(user, text);
}

ChatMessage MessageBuilder::agentReplyMsg(const QString &tips, const QString &text) const
{
    ChatMessage message = textMessage(m_agent, text);
    // The tips are stored as UTF-8 text under the key "tips"; error and null replies carry no
    // metadata.
    message.metadata = nlohmann::ordered_json{{"tips", tips.toStdString()}};
    return message;
}

ChatMessage MessageBuilder::errorReplyMsg(const QString &text) const
{
    return textMessage(m_agent, text);
}

ChatMessage MessageBuilder::nullReplyMsg(const QString &text) const
{
    return textMessage(m_agent, text);
}

ChatMessage MessageBuilder::textMessage(const ChatAuthor &author, const QString &text)
{
    ChatMessage message;
    message.author = author;
    message.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    message.createdAt = QDateTime::currentMSecsSinceEpoch();
    message.type = ChatMessageType::text;
    message.text = text;
    return message;
}
