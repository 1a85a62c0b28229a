#include "ChatMessageListModel.h"

#include "GrowingText.h"
#include "MessageBuilder.h"

#include <QJsonDocument>

int ChatMessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_messages.size());
}

QVariant ChatMessageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatMessage &message = m_messages.at(index.row());
    switch (role) {
    case IdRole:
        return message.id;
    case Qt::DisplayRole:
    case TextRole:
        // A reply that arrives reads as far as it has (a copy: the screen takes the growing text in
        // place, and reads this only when a row's item is made).
        if (index.row() == 0 && m_growing)
            return m_growing->view().toString();
        return message.text;
    case TipsRole:
        return message.tips();
    case IsUserRole:
        return message.author.id == MessageBuilder::userId;
    case AuthorIdRole:
        return message.author.id;
    case AvatarLetterRole:
        return message.author.firstName.value_or(QString());
    case CreatedAtRole:
        return message.createdAt.value_or(0);
    case DateHeaderRole:
        return startsDateSection(index.row());
    case GroupedRole:
        return groupedWithOlder(index.row());
    case GrowingTextRole:
        return QVariant::fromValue<QObject *>(index.row() == 0 ? m_growing.data() : nullptr);
    case PreviewDataRole:
        return message.previewData ? QJsonDocument::fromJson(QByteArray::fromStdString(message.previewData->dump()))
                                         .toVariant()
                                   : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessageListModel::roleNames() const
{
    return {
        {IdRole, "messageId"},       {TextRole, "text"},
        {TipsRole, "tips"},          {IsUserRole, "isUser"},
        {AuthorIdRole, "authorId"},  {AvatarLetterRole, "avatarLetter"},
        {CreatedAtRole, "createdAt"}, {PreviewDataRole, "previewData"},
        {DateHeaderRole, "dateHeader"}, {GroupedRole, "grouped"},
        {GrowingTextRole, "growingText"},
    };
}

void ChatMessageListModel::prepend(const ChatMessage &message)
{
    setGrowingNewest(nullptr); // it was the text of the message that is no longer the newest
    beginInsertRows({}, 0, 0);
    m_messages.prepend(message);
    endInsertRows();
}

void ChatMessageListModel::appendOlder(const QList<ChatMessage> &messages)
{
    if (messages.isEmpty())
        return;
    const int first = static_cast<int>(m_messages.size());
    beginInsertRows({}, first, first + static_cast<int>(messages.size()) - 1);
    m_messages.append(messages);
    endInsertRows();
    neighbourChanged(first - 1); // it has an older neighbour now
}

void ChatMessageListModel::replaceNewest(const ChatMessage &message)
{
    replaceAt(0, message);
}

void ChatMessageListModel::setGrowingNewest(GrowingText *text)
{
    if (text == m_growing)
        return;
    m_growing = text;
    if (!m_messages.isEmpty())
        emit dataChanged(index(0), index(0), {GrowingTextRole});
}

void ChatMessageListModel::replaceAt(int row, const ChatMessage &message)
{
    m_messages[row] = message;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
    neighbourChanged(row - 1); // the newer message compares itself with this one
}

void ChatMessageListModel::removeNewest()
{
    setGrowingNewest(nullptr);
    beginRemoveRows({}, 0, 0);
    m_messages.removeFirst();
    endRemoveRows();
}

void ChatMessageListModel::clear()
{
    m_growing = nullptr;
    beginResetModel();
    m_messages.clear();
    endResetModel();
}

int ChatMessageListModel::rowOf(const QString &id) const
{
    for (int row = 0; row < m_messages.size(); ++row) {
        if (m_messages.at(row).id == id)
            return row;
    }
    return -1;
}

bool ChatMessageListModel::startsDateSection(int row) const
{
    if (row + 1 >= m_messages.size())
        return true;
    const qint64 time = m_messages.at(row).createdAt.value_or(0);
    const qint64 older = m_messages.at(row + 1).createdAt.value_or(0);
    return time - older > dateHeaderGapMs;
}

bool ChatMessageListModel::groupedWithOlder(int row) const
{
    if (row + 1 >= m_messages.size())
        return false;
    const ChatMessage &message = m_messages.at(row);
    const ChatMessage &older = m_messages.at(row + 1);
    return message.author.id == older.author.id
        && message.createdAt.value_or(0) - older.createdAt.value_or(0) < groupGapMs;
}

void ChatMessageListModel::neighbourChanged(int row)
{
    if (row < 0 || row >= m_messages.size())
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {DateHeaderRole, GroupedRole});
}
