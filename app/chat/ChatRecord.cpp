#include "ChatRecord.h"

ChatRecord::ChatRecord(const std::optional<QString> &systemMessage)
{
    if (systemMessage && !systemMessage->isEmpty())
        m_messages.append({systemRole, *systemMessage});
}

void ChatRecord::addUserMessage(const QString &text)
{
    append(userRole, text);
}

void ChatRecord::addAssistantMessage(const QString &text)
{
    append(assistantRole, text);
}

void ChatRecord::clear()
{
    m_messages.removeIf([](const NorvoMessage &message) { return message.role != systemRole; });
}

nlohmann::ordered_json ChatRecord::messagesJson() const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const NorvoMessage &message : m_messages)
        list.push_back(message.toJson());
    return list;
}

void ChatRecord::append(const QString &role, const QString &text)
{
    _removeMessageIfStackOverflow();
    m_messages.append({role, text.trimmed()});
}

void ChatRecord::_removeMessageIfStackOverflow()
{
    if (m_messages.size() < limit)
        return;
    const bool startsWithSystem = m_messages.first().role == systemRole;
    m_messages.removeAt(startsWithSystem ? 1 : 0);
}
