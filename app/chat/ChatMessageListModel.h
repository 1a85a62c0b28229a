#pragma once

#include "GrowingText.h"
#include "database/ChatMessage.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

// The shown messages of one chat, newest first (row 0 is the newest). A reply that arrives is
// row 0 with its text as a GrowingText (the growingText role), read in place by the screen; its
// message takes the finished text at the end.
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
        // View only: a date header goes above this message (the oldest shown, or more than
        // 15 minutes after the one before it).
        DateHeaderRole,
        // View only: same author as the message before it and less than a minute later.
        GroupedRole,
        // The text of the newest message while it arrives (a GrowingText), else null.
        GrowingTextRole,
    };
    static constexpr qint64 dateHeaderGapMs = 900000;
    static constexpr qint64 groupGapMs = 60000;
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
    // The newest message's text arrives as `text` (null: it is complete).
    void setGrowingNewest(GrowingText *text);
    GrowingText *growingNewest() const { return m_growing; }
    void replaceAt(int row, const ChatMessage &message);
    void removeNewest();
    void clear();
    // The row of the message with this id, or -1.
    int rowOf(const QString &id) const;

private:
    bool startsDateSection(int row) const;
    bool groupedWithOlder(int row) const;
    // The neighbour roles of `row` may have changed.
    void neighbourChanged(int row);

    QList<ChatMessage> m_messages;
    QPointer<GrowingText> m_growing; // of row 0
};
