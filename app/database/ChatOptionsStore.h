#pragma once

#include "network/DirectChatOptions.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The own-key options of each chat (model and temperature), kept on this device beside the
// database, in a small JSON file of their own: {"chats": {"<chat id>": {"model": ..., "temperature": ...}}}.
// Only chats whose options differ from the defaults have an entry. The file is read at every call
// and written at once, so a new process sees every choice.
//
// Every operation throws DatabaseError when the file cannot be read or written.
class ChatOptionsStore {
public:
    // The file "norvo-chat-options.json" in the documents folder.
    ChatOptionsStore();
    explicit ChatOptionsStore(QString filePath);

    QString filePath() const { return m_filePath; }

    // The chat's options; the defaults for a chat without an entry. A stored value that is not
    // usable (an empty model, a temperature out of range) reads as its default.
    DirectChatOptions optionsOf(const QString &chatId) const;
    // Keeps the chat's options; default options remove its entry.
    void save(const QString &chatId, const DirectChatOptions &options);
    // Forgets the options of these chats (they were deleted).
    void removeChats(const QStringList &chatIds);

private:
    // The stored chats; empty when there is no file. Throws for a file that is not ours to read.
    QJsonObject readChats() const;
    // The same for a change: a file that cannot be read is replaced, as nothing of it is usable.
    QJsonObject chatsForChange() const;
    void writeChats(const QJsonObject &chats);

    QString m_filePath;
};
