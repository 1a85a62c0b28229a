#pragma once

#include "database/SearchIndex.h"

#include <QAbstractListModel>
#include <vector>

// The search results on screen: grouped by chat (the chat with the newest hit first), each
// group's hits newest first; the first row of a group carries the chat's name as its header.
class SearchResultRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ChatNameRole = Qt::UserRole + 1,
        FirstInChatRole, // the row starts its chat's group
        SnippetRole,     // StyledText with the matches marked
        IsReplyRole,
    };
    Q_ENUM(Role)

    explicit SearchResultRows(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // Replaces the rows with `hits` (newest first), grouped, with a snippet of each for `terms`.
    void setHits(std::vector<SearchHit> hits, const QStringList &terms);
    const std::vector<SearchHit> &hits() const { return m_hits; }

    // Newest-first hits reordered into groups by chat, keeping their order inside each group.
    static std::vector<SearchHit> groupedByChat(std::vector<SearchHit> hits);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<SearchHit> m_hits;
    QStringList m_snippets;
};
