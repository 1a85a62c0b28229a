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

    void addUserMessage(const QString &text);
    void addAssistantMessage(const QString &text);
    // Removes every entry but the system entry.
    void clear();

    const QList<NorvoMessage> &messages() const { return m_messages; }
    // The whole context as the "messages" array of a request.
    nlohmann::ordered_json messagesJson() const;

private:
    void append(const QString &role, const QString &text);
    // Makes room for one more entry: the oldest entry that is not the system entry goes.
    void _removeMessageIfStackOverflow();

    QList<NorvoMessage> m_messages;
};
