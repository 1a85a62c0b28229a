#pragma once

#include "SearchResultRows.h"
#include "database/ChatTables.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class SearchIndexBuilder;

// The search over every stored message, on top of the chat list: the query as typed (searched a
// moment after the typing pauses), the filters (this chat or all; questions, replies or both), the
// grouped results, the index's rebuild progress, and opening the chat at a chosen result.
class ChatSearchState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The chat list owns its search")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool active READ active NOTIFY queryChanged)
    // Whether a query was ever typed: the filters and the results view are built then, not with
    // the chat list, since most sessions never search.
    Q_PROPERTY(bool used READ used NOTIFY queryChanged)
    Q_PROPERTY(bool thisChatOnly READ thisChatOnly WRITE setThisChatOnly NOTIFY filterChanged)
    Q_PROPERTY(bool canLimitToChat READ canLimitToChat NOTIFY filterChanged)
    Q_PROPERTY(QString thisChatText READ thisChatText NOTIFY filterChanged)
    Q_PROPERTY(int kinds READ kinds WRITE setKinds NOTIFY filterChanged) // a SearchKinds value
    Q_PROPERTY(QAbstractItemModel *results READ results CONSTANT)
    Q_PROPERTY(bool noResults READ noResults NOTIFY resultsChanged)
    Q_PROPERTY(QString indexStatusText READ indexStatusText NOTIFY indexChanged) // "" when ready
public:
    // The pause after the last key before the search runs.
    static constexpr int debounceMs = 200;
    static constexpr int resultLimit = 100;

    // Opens a chat with the route parameters of the focused message added.
    using ChatOpener = std::function<void(const ChatConversationData &chat, const QVariantMap &focus)>;

    explicit ChatSearchState(ChatOpener opener, QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool active() const { return !m_query.trimmed().isEmpty(); }
    bool used() const { return m_used; }
    bool thisChatOnly() const { return m_thisChatOnly && canLimitToChat(); }
    void setThisChatOnly(bool only);
    bool canLimitToChat() const { return m_currentChat.has_value(); }
    QString thisChatText() const;
    int kinds() const { return int(m_kinds); }
    void setKinds(int kinds);
    QAbstractItemModel *results() { return &m_rows; }
    const SearchResultRows &rows() const { return m_rows; }
    bool noResults() const { return active() && m_searched && m_rows.rowCount() == 0; }
    QString indexStatusText() const;

    // The chat the "this chat" filter means (the one open, or last opened), or none.
    void setCurrentChat(const std::optional<ChatConversationData> &chat);

    // Runs the search now (the typing pause has passed).
    Q_INVOKABLE void search();
    // Opens the chat of result `row` at that message.
    Q_INVOKABLE void open(int row);
    // Empties the field and the results.
    Q_INVOKABLE void clear();

    // The route parameters that bring a chat up at a message.
    static QVariantMap focusParams(const SearchHit &hit);

signals:
    void queryChanged();
    void filterChanged();
    void resultsChanged();
    void indexChanged();

private:
    void watchIndex();
    void indexProgressed();

    ChatOpener m_opener;
    QString m_query;
    bool m_used = false;
    bool m_thisChatOnly = false;
    SearchKinds m_kinds = SearchKinds::both;
    std::optional<ChatConversationData> m_currentChat;
    SearchResultRows m_rows;
    bool m_searched = false;
    QTimer m_debounce;
    QPointer<SearchIndexBuilder> m_watched;
};
