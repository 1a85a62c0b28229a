#pragma once

#include "database/ChatTables.h"

#include <QAbstractListModel>
#include <vector>

// The rows of the chat list, in the order the chat store returns them.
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

    void setRows(std::vector<ChatConversationData> rows);
    const std::vector<ChatConversationData> &rows() const { return m_rows; }
    void setSelectedChatId(const std::optional<QString> &chatId);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<ChatConversationData> m_rows;
    std::optional<QString> m_selected;
};
