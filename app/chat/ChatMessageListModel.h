#pragma once

#include "database/ChatMessage.h"

#include <QAbstractListModel>
#include <QList>

// The shown messages of one chat, newest first (row 0 is the newest). A growing reply updates
// row 0 in place.
class ChatMessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TextRole,
        TipsRole,
        IsUserRole,
        AuthorIdRole,
        AvatarLetterRole,
        CreatedAtRole,
        PreviewDataRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ChatMessage> &messages() const { return m_messages; }
    bool isEmpty() const { return m_messages.isEmpty(); }
    const ChatMessage &newest() const { return m_messages.first(); }

    void prepend(const ChatMessage &message);
    // Older messages go behind the shown ones.
    void appendOlder(const QList<ChatMessage> &messages);
    void replaceNewest(const ChatMessage &message);
    void replaceAt(int row, const ChatMessage &message);
    void removeNewest();
    void clear();
    // The row of the message with this id, or -1.
    int rowOf(const QString &id) const;

private:
    QList<ChatMessage> m_messages;
};
