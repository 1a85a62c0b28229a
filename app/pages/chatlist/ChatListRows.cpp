#include "ChatListRows.h"

#include "pages/TextUtil.h"

#include <QHash>
#include <algorithm>

namespace {

QString idOf(const ChatListRow &row)
{
    return row.chatId.value_or(QString());
}

} // namespace

ChatListRow ChatListRow::of(const ChatConversationData &chat)
{
    return {chat.chatId, chat.chatName, chat.promptId, chat.lastShortMsg, chat.maxTokens, chat.useContext};
}

ChatConversationData ChatListRow::chat() const
{
    ChatConversationData chat;
    chat.chatId = chatId;
    chat.chatName = chatName;
    chat.promptId = promptId;
    chat.lastShortMsg = lastShortMsg;
    chat.maxTokens = maxTokens;
    chat.useContext = useContext;
    return chat;
}

void ChatListRows::setRows(const std::vector<ChatConversationData> &chats)
{
    std::vector<ChatListRow> rows;
    rows.reserve(chats.size());
    for (const ChatConversationData &chat : chats)
        rows.push_back(ChatListRow::of(chat));
    showRows(std::move(rows));
}

void ChatListRows::showRows(std::vector<ChatListRow> rows)
{
    if (m_orderHeld) {
        if (auto kept = inShownPlaces(rows)) {
            m_heldOrder.clear();
            for (const ChatListRow &row : rows)
                m_heldOrder.append(idOf(row));
            m_rows = std::move(*kept);
            if (!m_rows.empty())
                emit dataChanged(index(0), index(int(m_rows.size()) - 1));
            return;
        }
    }
    m_heldOrder.clear();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ChatListRows::holdOrder(bool held)
{
    m_orderHeld = held;
    if (held || m_heldOrder.isEmpty())
        return;
    std::vector<ChatListRow> ordered;
    ordered.reserve(m_rows.size());
    for (const QString &chatId : std::as_const(m_heldOrder)) {
        const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                        [&chatId](const ChatListRow &row) { return idOf(row) == chatId; });
        if (found != m_rows.end())
            ordered.push_back(*found);
    }
    showRows(std::move(ordered));
}

std::optional<std::vector<ChatListRow>> ChatListRows::inShownPlaces(const std::vector<ChatListRow> &rows) const
{
    if (rows.size() != m_rows.size())
        return std::nullopt;
    QHash<QString, size_t> places;
    for (size_t place = 0; place < m_rows.size(); ++place)
        places.insert(idOf(m_rows[place]), place);
    if (size_t(places.size()) != m_rows.size())
        return std::nullopt; // two rows without an id, or of one chat: no place to keep
    std::vector<ChatListRow> kept(m_rows.size());
    std::vector<bool> filled(m_rows.size(), false);
    for (const ChatListRow &row : rows) {
        const auto place = places.constFind(idOf(row));
        if (place == places.constEnd() || filled[*place])
            return std::nullopt;
        kept[*place] = row;
        filled[*place] = true;
    }
    return kept;
}

void ChatListRows::setSelectedChatId(const std::optional<QString> &chatId)
{
    if (m_selected == chatId)
        return;
    m_selected = chatId;
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {SelectedRole});
}

void ChatListRows::setShortMsg(const QString &chatId, const QString &shortMsg)
{
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].chatId == chatId) {
            m_rows[row].lastShortMsg = shortMsg;
            emit dataChanged(index(int(row)), index(int(row)), {ShortMsgRole});
        }
    }
}

int ChatListRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatListRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatListRow &row = m_rows[size_t(index.row())];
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
        // The stored short message keeps the reply's Markdown; the row shows it as read.
        return TextUtil::breakWord(TextUtil::plainLine(row.lastShortMsg.value_or(QString())));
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
