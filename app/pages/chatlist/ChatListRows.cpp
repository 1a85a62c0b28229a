#include "ChatListRows.h"

#include "pages/TextUtil.h"

void ChatListRows::setRows(std::vector<ChatConversationData> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ChatListRows::setSelectedChatId(const std::optional<QString> &chatId)
{
    if (m_selected == chatId)
        return;
    m_selected = chatId;
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {SelectedRole});
}

int ChatListRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatListRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatConversationData &row = m_rows[size_t(index.row())];
    const QString name = row.chatName.value_or(QString());
    switch (role) {
    case ChatIdRole:
        return row.chatId.value_or(QString());
    case Qt::DisplayRole:
    case ChatNameRole:
        return TextUtil::breakWord(name);
    case InitialRole:
        return name.isEmpty() ? QString() : QString(name.at(0));
    case ShortMsgRole:
        return TextUtil::breakWord(row.lastShortMsg.value_or(QString()));
    case SelectedRole:
        return m_selected.has_value() && row.chatId == m_selected;
    case IsLastRole:
        return index.row() == int(m_rows.size()) - 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatListRows::roleNames() const
{
    return {{ChatIdRole, "chatId"},     {ChatNameRole, "chatName"}, {InitialRole, "initial"},
            {ShortMsgRole, "shortMsg"}, {SelectedRole, "selected"}, {IsLastRole, "isLast"}};
}
