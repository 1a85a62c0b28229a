#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Messages of a row range as the search index takes them: each message's distinct tokens
// (`SearchTokenScanner`), in the order they first come, as a token list
// (`SearchTokenizer::appendToList`). The lists of a chunk
// share one buffer: a string per message would cost both threads an allocation for each.
struct SearchTokenLists {
    std::vector<qint64> ids; // ascending; rows without a text are left out
    std::string tokens;      // the messages' lists one after the other
    std::vector<std::size_t> ends; // where each message's list ends in `tokens`
    qint64 through = 0; // every row up to here is read

    // The tokens of the `index`th message.
    std::string_view list(std::size_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : ends[index - 1];
        return std::string_view(tokens).substr(begin, ends[index] - begin);
    }
};

// Reads the messages a rebuild indexes on a thread of its own, ahead of the index that takes
// them: through its own connection to the database, a chunk of rows at a time (each chunk a short
// read, so a write of the program waits at most for one), each message's text taken from its
// record and split into tokens. The index's thread is left only FTS5's own work. The reader stays
// at most `aheadChunks` chunks ahead.
class SearchRowReader {
public:
    static constexpr int chunkRows = 1000;
    static constexpr std::size_t aheadChunks = 16;

    // Reads the rows with ids in (`after`, `through`] of the database file at `databasePath`.
    SearchRowReader(const QString &databasePath, qint64 after, qint64 through);
    // Stops reading and waits for the thread.
    ~SearchRowReader();
    SearchRowReader(const SearchRowReader &) = delete;
    SearchRowReader &operator=(const SearchRowReader &) = delete;

    // The next chunk, waiting for it; nothing after the last. Throws the DatabaseError the reading
    // met.
    std::optional<SearchTokenLists> next();

private:
    void read(const QString &databasePath, qint64 after, qint64 through);
    // False when the reader is told to stop.
    bool hand(SearchTokenLists chunk);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SearchTokenLists> m_chunks;
    bool m_done = false;
    bool m_stop = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};
