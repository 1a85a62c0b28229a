#pragma once

#include "database/ChatMessage.h"
#include "database/MessageProvider.h"

#include <optional>
#include <vector>

// The stored messages of one chat, read a page at a time from the newest back, newest first.
class MessagePages {
public:
    explicit MessagePages(MessageProvider &store) : m_store(store) {}

    // Starts over with the newest page; empty when the chat has no stored message or the page
    // cannot be read (a warning says so).
    std::vector<ChatMessage> newest();
    // The next older page: empty when there is none (from then on noMore() holds), nothing when it
    // could not be read.
    std::optional<std::vector<ChatMessage>> older();
    bool noMore() const { return m_noMore; }
    // The row id the next older page ends before (1 before the first page).
    qint64 cursor() const { return m_cursor; }

private:
    MessageProvider &m_store;
    qint64 m_cursor = 1;
    bool m_noMore = false;
};
