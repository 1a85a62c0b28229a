/*
 * Pages backward through stored rows with a row-id cursor. newest() resets the cursor and the end
 * flag, and each older() reads before the cursor and moves it to the page's last id.
 */
#include "MessagePages.h"

#include "database/DatabaseError.h"
#include "database/DatabaseLog.h"

std::vector<ChatMessage> MessagePages::newest()
{
    m_cursor = 1;
    m_noMore = false;
    try {
        const std::vector<ChatDetailData> rows = m_store.latestMessage();
        // An empty chat leaves the cursor at 1.
        if (!rows.empty())
            m_cursor = rows.back().id;
        return MessageProvider::messagesOf(rows);
    } catch (const DatabaseError &error) {
        qCWarning(norvoDb) << "messages not read:" << error.message();
        return {};
    }
}

std::optional<std::vector<ChatMessage>> MessagePages::older()
{
    try {
        const std::vector<ChatDetailData> rows = m_store.loadMoreMessage(m_cursor);
        if (rows.empty()) {
            // An empty page ends paging and leaves the cursor where it was.
            m_noMore = true;
            return std::vector<ChatMessage>();
        }
        std::vector<ChatMessage> page = MessageProvider::messagesOf(rows);
        m_cursor = rows.back().id;
        return page;
    } catch (const DatabaseError &) {
        return std::nullopt;
    }
}
