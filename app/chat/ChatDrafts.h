#pragma once

#include <QHash>
#include <QString>

// The unsent texts of the message boxes, per chat, while the program runs: leaving a chat and
// coming back brings the text back. One per process; nothing is written to disk.
class ChatDrafts {
public:
    static ChatDrafts &instance();

    // The draft of `chatId`, "" when there is none.
    QString draft(const QString &chatId) const { return m_drafts.value(chatId); }
    // Keeps `text` as the draft of `chatId`; an empty text forgets it. False when the draft was
    // that text already.
    bool keep(const QString &chatId, const QString &text);

private:
    QHash<QString, QString> m_drafts;
};
