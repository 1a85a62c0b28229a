#pragma once

#include "database/ChatDBManager.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The text of an exported chat, a piece at a time: the document's head, each stored row in
// stored order, then its end. Markdown is a document to read (chat name, prompt, each message
// with its role and time); JSON keeps every stored field of each row, one object per message.
class ChatExportFormat {
public:
    enum class Kind { markdown, json };
    struct Chat {
        QString id;
        QString name;
        std::optional<QString> prompt; // the prompt's text, when the chat has one
    };

    ChatExportFormat(Kind kind, Chat chat);

    Kind kind() const { return m_kind; }
    QByteArray head() const;
    // One stored row. JSON separates rows, so rows go in order, each once.
    QByteArray row(const StoredMessageRow &row);
    QByteArray tail() const;

    // "md" or "json".
    static QString fileSuffix(Kind kind);
    // "markdown" or "json" as a kind; nothing for another name.
    static std::optional<Kind> kindNamed(const QString &name);

private:
    QByteArray markdownRow(const StoredMessageRow &row) const;
    QByteArray jsonRow(const StoredMessageRow &row);

    Kind m_kind;
    Chat m_chat;
    bool m_firstRow = true;
    QString m_userLabel;
    QString m_assistantLabel;
};
