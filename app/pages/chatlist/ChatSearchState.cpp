#include "ChatSearchState.h"

#include "core/LoginManager.h"
#include "database/DatabaseError.h"
#include "database/DatabaseLog.h"
#include "database/StoreDatabase.h"
#include "shell/NorvoLocalManager.h"

ChatSearchState::ChatSearchState(ChatOpener opener, QObject *parent)
    : QObject(parent)
    , m_opener(std::move(opener))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &ChatSearchState::search);
}

void ChatSearchState::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    m_used = m_used || active();
    emit queryChanged();
    if (!active()) {
        m_debounce.stop();
        m_rows.setHits({}, {});
        m_searched = false;
        emit resultsChanged();
        return;
    }
    m_debounce.start();
}

void ChatSearchState::setThisChatOnly(bool only)
{
    if (only == m_thisChatOnly)
        return;
    m_thisChatOnly = only;
    emit filterChanged();
    search();
}

QString ChatSearchState::thisChatText() const
{
    return m_currentChat ? m_currentChat->chatName.value_or(QString()) : NorvoLocalManager::of().searchThisChat();
}

void ChatSearchState::setKinds(int kinds)
{
    const auto chosen = SearchKinds(qBound(0, kinds, int(SearchKinds::replies)));
    if (chosen == m_kinds)
        return;
    m_kinds = chosen;
    emit filterChanged();
    search();
}

void ChatSearchState::setCurrentChat(const std::optional<ChatConversationData> &chat)
{
    m_currentChat = chat;
    emit filterChanged();
}

QString ChatSearchState::indexStatusText() const
{
    if (!m_watched)
        return {};
    try {
        const SearchIndex &index = storeDatabase().searchIndex();
        switch (index.status()) {
        case SearchIndex::Status::ready:
            return {};
        case SearchIndex::Status::unavailable:
            return NorvoLocalManager::of().searchUnavailable();
        case SearchIndex::Status::building:
            break;
        }
        return QStringLiteral("%1 %2%").arg(NorvoLocalManager::of().searchIndexing()).arg(int(index.progress() * 100));
    } catch (const DatabaseError &) {
        return NorvoLocalManager::of().searchUnavailable();
    }
}

void ChatSearchState::watchIndex()
{
    if (m_watched)
        return;
    try {
        m_watched = &storeDatabase().searchIndexBuilder();
    } catch (const DatabaseError &) {
        return;
    }
    connect(m_watched, &SearchIndexBuilder::progressChanged, this, &ChatSearchState::indexProgressed);
    emit indexChanged();
}

void ChatSearchState::indexProgressed()
{
    emit indexChanged();
    // What a finished rebuild adds shows at once.
    if (m_watched && !m_watched->isRunning() && active())
        search();
}

void ChatSearchState::search()
{
    m_debounce.stop();
    if (!active())
        return;
    watchIndex();
    const SearchTerms terms(m_query);
    SearchFilter filter;
    filter.userId = LoginManager::instance().getUserId();
    filter.chatId = thisChatOnly() ? m_currentChat->chatId.value_or(QString()) : QString();
    filter.kinds = m_kinds;
    filter.limit = resultLimit;
    std::vector<SearchHit> hits;
    try {
        hits = storeDatabase().searchIndex().search(terms, filter);
    } catch (const DatabaseError &error) {
        qCWarning(norvoDb) << "search not run:" << error.message();
    }
    m_rows.setHits(std::move(hits), terms.terms());
    m_searched = true;
    emit resultsChanged();
    emit indexChanged();
}

QVariantMap ChatSearchState::focusParams(const SearchHit &hit)
{
    return {{QStringLiteral("focusRowId"), QString::number(hit.rowId)}, {QStringLiteral("focusMsgId"), hit.msgId}};
}

void ChatSearchState::open(int row)
{
    if (row < 0 || row >= m_rows.rowCount() || !m_opener)
        return;
    const SearchHit &hit = m_rows.hits()[std::size_t(row)];
    std::vector<ChatConversationData> chats;
    try {
        chats = storeDatabase().chatConversation().select({{"chat_id", hit.chatId}});
    } catch (const DatabaseError &error) {
        qCWarning(norvoDb) << "chat of a search result not read:" << error.message();
        return;
    }
    if (chats.empty())
        return; // removed since the search ran
    m_opener(chats.front(), focusParams(hit));
}

void ChatSearchState::clear()
{
    setQuery(QString());
}
