#include "SearchResultRows.h"

#include "SearchSnippet.h"

#include <QHash>
#include <iterator>

namespace {

// The matches stand out in the accent colour of both themes.
const QString matchColor = QStringLiteral("#337BF6");

} // namespace

std::vector<SearchHit> SearchResultRows::groupedByChat(std::vector<SearchHit> hits)
{
    QHash<QString, std::size_t> groupOf;
    std::vector<std::vector<SearchHit>> groups;
    for (SearchHit &hit : hits) {
        auto found = groupOf.constFind(hit.chatId);
        if (found == groupOf.constEnd()) {
            found = groupOf.insert(hit.chatId, groups.size());
            groups.emplace_back();
        }
        groups[*found].push_back(std::move(hit));
    }
    std::vector<SearchHit> ordered;
    ordered.reserve(hits.size());
    for (std::vector<SearchHit> &group : groups)
        std::move(group.begin(), group.end(), std::back_inserter(ordered));
    return ordered;
}

void SearchResultRows::setHits(std::vector<SearchHit> hits, const QStringList &terms)
{
    beginResetModel();
    m_hits = groupedByChat(std::move(hits));
    m_snippets.clear();
    for (const SearchHit &hit : m_hits)
        m_snippets << SearchSnippet::html(hit.text, terms, matchColor);
    endResetModel();
}

int SearchResultRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant SearchResultRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const std::size_t row = std::size_t(index.row());
    const SearchHit &hit = m_hits[row];
    switch (role) {
    case ChatNameRole:
        return hit.chatName;
    case FirstInChatRole:
        return row == 0 || m_hits[row - 1].chatId != hit.chatId;
    case SnippetRole:
        return m_snippets.at(index.row());
    case IsReplyRole:
        return hit.isReply;
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchResultRows::roleNames() const
{
    return {{ChatNameRole, "chatName"}, {FirstInChatRole, "firstInChat"}, {SnippetRole, "snippet"}, {IsReplyRole, "isReply"}};
}
