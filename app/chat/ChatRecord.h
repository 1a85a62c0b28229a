#pragma once

#include "NorvoMessage.h"

#include <QList>
#include <optional>

// The context of one chat screen: the prompt as the system entry, then the questions and replies
// of this screen's life, bounded to 20 entries.
class ChatRecord {
public:
    static constexpr qsizetype limit = 20;
    static inline const QString systemRole = QStringLiteral("system");
    static inline const QString userRole = QStringLiteral("user");
    static inline const QString assistantRole = QStringLiteral("assistant");

    // Starts with a system entry when `systemMessage` is given and not "".
    explicit ChatRecord(const std::optional<QString> &systemMessage = std::nullopt);

    // `sourceId` names the shown message an entry was made from, so that the entry can be taken
    // back when that message is edited or its reply regenerated.
    void addUserMessage(const QString &text, const QString &sourceId = {});
    void addAssistantMessage(const QString &text, const QString &sourceId = {});
    // Removes every entry but the system entry.
    void clear();
    // Removes the entry made from message `sourceId` and every later entry; false, changing
    // nothing, when no entry was made from it.
    bool removeFrom(const QString &sourceId);
    // Removes the entries after the one made from message `sourceId`; false, changing nothing,
    // when no entry was made from it.
    bool removeAfter(const QString &sourceId);

    // The entries as they are sent: each question and reply without the whitespace around it.
    QList<NorvoMessage> messages() const;
    // The whole context as the "messages" array of a request.
    nlohmann::ordered_json messagesJson() const;

private:
    void append(const QString &role, const QString &text, const QString &sourceId);
    // The index of the entry made from `sourceId`, or -1.
    qsizetype indexOf(const QString &sourceId) const;
    void truncate(qsizetype size);
    // Makes room for one more entry: the oldest entry that is not the system entry goes.
    void _removeMessageIfStackOverflow();
    static NorvoMessage sent(const NorvoMessage &entry);

    // Each text as it was given, trimmed only when sent: a reply's text is shared with the shown
    // message, while a trimmed copy of a long reply would be megabytes more for as long as the
    // chat is open.
    QList<NorvoMessage> m_messages;
    QList<QString> m_sourceIds; // beside m_messages, one per entry ("" for none)
};
