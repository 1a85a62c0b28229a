#pragma once

#include "database/ChatTables.h"

#include <QAbstractListModel>
#include <QStringList>
#include <optional>
#include <vector>

// What the list keeps of one chat: what its row shows and what opening the chat passes on. The
// list holds every chat of the user for the whole session, so it does not keep the stored row's
// owner, kind, extra data and times.
struct ChatListRow {
    std::optional<QString> chatId;
    std::optional<QString> chatName;
    std::optional<QString> promptId;
    std::optional<QString> lastShortMsg;
    qint64 maxTokens = 1000;
    std::optional<bool> useContext;

    static ChatListRow of(const ChatConversationData &chat);
    // The chat as opening it needs it: the fields above, the others left empty.
    ChatConversationData chat() const;
};

// The rows of the chat list, in the order the chat store returns them (that order waits while the
// pointer rests on the list).
class ChatListRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ChatIdRole = Qt::UserRole + 1,
        ChatNameRole, // broken for cutting at any character
        InitialRole, // the first UTF-16 unit of the name, "" for none
        ShortMsgRole,
        SelectedRole,
        IsLastRole,
    };
    Q_ENUM(Role)

    explicit ChatListRows(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // The rows in the order given. While the order is held, rows of the same chats as shown keep
    // the places they have (only what they show changes) and the given order waits for the hold
    // to end; added or removed chats change the rows at once.
    void setRows(const std::vector<ChatConversationData> &chats);
    // Held while the pointer is over the list, so that no row moves under it.
    void holdOrder(bool held);
    const std::vector<ChatListRow> &rows() const { return m_rows; }
    void setSelectedChatId(const std::optional<QString> &chatId);
    // A chat's new short message, shown in its row where the row is: the order changes only
    // when the rows are set again.
    void setShortMsg(const QString &chatId, const QString &shortMsg);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // The rows of `rows` in the places the same chats have now; nothing when the chats differ.
    std::optional<std::vector<ChatListRow>> inShownPlaces(const std::vector<ChatListRow> &rows) const;
    void showRows(std::vector<ChatListRow> rows);

    std::vector<ChatListRow> m_rows;
    std::optional<QString> m_selected;
    bool m_orderHeld = false;
    QStringList m_heldOrder; // the chat ids in the order to take when the hold ends; empty: none

};
