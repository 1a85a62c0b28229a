/*
 * Keeps a chat's context as two parallel lists, the entries and the source ids they were made
 * from. Every change appends, removes or resizes both lists together, so index i in one always
 * belongs to index i in the other. Adds go through append, which first drops the oldest entry that
 * is not the system entry once the limit is reached. Text is stored as given and trimmed only when
 * read out.
 */
#include "ChatRecord.h"

ChatRecord::ChatRecord(const std::optional<QString> &systemMessage)
{
    if (systemMessage && !systemMessage->isEmpty()) {
        m_messages.append({systemRole, *systemMessage}); // the prompt goes as written
        m_sourceIds.append(QString());
    }
}

void ChatRecord::addUserMessage(const QString &text, const QString &sourceId)
{
    append(userRole, text, sourceId);
}

void ChatRecord::addAssistantMessage(const QString &text, const QString &sourceId)
{
    append(assistantRole, text, sourceId);
}

void ChatRecord::clear()
{
    const bool startsWithSystem = !m_messages.isEmpty() && m_messages.first().role == systemRole;
    // Index 0 is kept only when it is the system entry, so a record built without a prompt empties
    // fully.
    truncate(startsWithSystem ? 1 : 0);
}

bool ChatRecord::removeFrom(const QString &sourceId)
{
    const qsizetype index = indexOf(sourceId);
    if (index < 0)
        return false;
    truncate(index);
    return true;
}

bool ChatRecord::removeAfter(const QString &sourceId)
{
    const qsizetype index = indexOf(sourceId);
    if (index < 0)
        return false;
    truncate(index + 1);
    return true;
}

qsizetype ChatRecord::indexOf(const QString &sourceId) const
{
    // The last match wins, so a source id given twice maps to its later entry. An empty id never
    // matches, because entries added without a source store an empty one.
    return sourceId.isEmpty() ? -1 : m_sourceIds.lastIndexOf(sourceId);
}

void ChatRecord::truncate(qsizetype size)
{
    m_messages.resize(size);
    m_sourceIds.resize(size);
}

QList<NorvoMessage> ChatRecord::messages() const
{
    QList<NorvoMessage> entries;
    entries.reserve(m_messages.size());
    for (const NorvoMessage &entry : m_messages)
        entries.append(sent(entry));
    return entries;
}

nlohmann::ordered_json ChatRecord::messagesJson() const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const NorvoMessage &entry : m_messages)
        list.push_back(sent(entry).toJson());
    return list;
}

NorvoMessage ChatRecord::sent(const NorvoMessage &entry)
{
    if (entry.role == systemRole)
        return entry; // the prompt goes as written
    return {entry.role, entry.content.trimmed()};
}

void ChatRecord::append(const QString &role, const QString &text, const QString &sourceId)
{
    _removeMessageIfStackOverflow();
    m_messages.append({role, text});
    m_sourceIds.append(sourceId);
}

void ChatRecord::_removeMessageIfStackOverflow()
{
    if (m_messages.size() < limit)
        return;
    // With limit 20 and a system entry, the 21st add finds 20 entries, removes index 1 (the oldest
    // question or reply), then appends, leaving 20.
    const bool startsWithSystem = m_messages.first().role == systemRole;
    m_messages.removeAt(startsWithSystem ? 1 : 0);
    m_sourceIds.removeAt(startsWithSystem ? 1 : 0);
}
