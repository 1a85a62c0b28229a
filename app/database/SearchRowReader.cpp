#include "SearchRowReader.h"

#include "DatabaseError.h"
#include "MessageTextFunction.h"
#include "SearchTokenScanner.h"
#include "SearchTokenizer.h"
#include "SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// The distinct tokens of one message's list while it is written into a chunk's buffer. The index
// keeps only which messages hold a token, so a token said again in the same message would cost
// FTS5 another look-up in its hash for nothing; long replies say most of their words many times.
// The table holds where each token lies in the buffer, which may move as it grows.
class DistinctTokens {
public:
    // Starts the list of another message.
    void clear()
    {
        ++m_generation;
        m_count = 0;
    }

    // True, remembering it, when `token`, to be appended at `offset` of `buffer`, is not in the
    // message's list yet.
    bool add(std::string_view token, std::size_t offset, const std::string &buffer)
    {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        const std::size_t hash = hashOf(token);
        for (std::size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot &slot = m_slots[i];
            if (slot.generation != m_generation) {
                slot = {hash, offset, token.size(), m_generation};
                ++m_count;
                return true;
            }
            if (slot.hash == hash && std::string_view(buffer).substr(slot.offset, slot.size) == token)
                return false;
        }
    }

private:
    struct Slot {
        std::size_t hash = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
        unsigned generation = 0; // a slot of another message's list is free
    };

    // FNV-1a: tokens are a few bytes long, where a simple hash beats a stronger one.
    static std::size_t hashOf(std::string_view token)
    {
        std::uint64_t hash = 14695981039346656037ULL;
        for (const char byte : token)
            hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
        return std::size_t(hash);
    }

    void grow()
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(std::max<std::size_t>(64, 2 * m_slots.size())));
        for (const Slot &slot : old) {
            if (slot.generation != m_generation)
                continue;
            std::size_t i = slot.hash & (m_slots.size() - 1);
            while (m_slots[i].generation == m_generation)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    unsigned m_generation = 1;
};

// Appends the text's distinct tokens to the chunk as the list of message `id`.
void appendTokenList(SearchTokenLists &chunk, qint64 id, std::string_view text, DistinctTokens &distinct)
{
    distinct.clear();
    SearchTokenScanner scanner(text);
    SearchToken token;
    while (scanner.next(token)) {
        // The token's bytes follow its size.
        if (distinct.add(token.text, chunk.tokens.size() + 1, chunk.tokens))
            SearchTokenizer::appendToList(chunk.tokens, token.text);
    }
    chunk.ids.push_back(id);
    chunk.ends.push_back(chunk.tokens.size());
}

// One prepared statement of the reader's own connection.
class ChunkQuery {
public:
    explicit ChunkQuery(SqliteConnection &connection)
        : m_connection(connection)
    {
        check(sqlite3_prepare_v2(connection.handle(),
                                 "SELECT id, msg FROM main.chat_detail WHERE id > ?1 AND id <= ?2 ORDER BY id LIMIT ?3",
                                 -1, &m_statement, nullptr));
    }
    ~ChunkQuery() { sqlite3_finalize(m_statement); }
    ChunkQuery(const ChunkQuery &) = delete;
    ChunkQuery &operator=(const ChunkQuery &) = delete;

    // The rows after `after`, up to `through`, at most `rows` of them.
    SearchTokenLists read(qint64 after, qint64 through, int rows)
    {
        SearchTokenLists chunk;
        chunk.through = through;
        chunk.ids.reserve(std::size_t(rows));
        chunk.ends.reserve(std::size_t(rows));
        sqlite3_bind_int64(m_statement, 1, after);
        sqlite3_bind_int64(m_statement, 2, through);
        sqlite3_bind_int64(m_statement, 3, rows);
        int read = 0;
        qint64 last = after;
        int code = SQLITE_OK;
        while ((code = sqlite3_step(m_statement)) == SQLITE_ROW) {
            ++read;
            last = sqlite3_column_int64(m_statement, 0);
            const auto *json = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, 1));
            if (!json)
                continue;
            if (MessageTextFunction::readTextOf(std::string_view(json, std::size_t(sqlite3_column_bytes(m_statement, 1))),
                                                m_text))
                appendTokenList(chunk, last, m_text, m_distinct);
        }
        sqlite3_reset(m_statement);
        if (code != SQLITE_DONE)
            check(code);
        if (read == rows)
            chunk.through = last; // more may follow
        return chunk;
    }

private:
    void check(int code) const
    {
        if (code != SQLITE_OK)
            throw DatabaseError(QStringLiteral("The local database %1 failed reading messages for the search index: %2")
                                    .arg(m_connection.path(), QString::fromUtf8(sqlite3_errmsg(m_connection.handle()))),
                                code);
    }

    SqliteConnection &m_connection;
    sqlite3_stmt *m_statement = nullptr;
    std::string m_text; // of the message being split, reused
    DistinctTokens m_distinct;
};

} // namespace

SearchRowReader::SearchRowReader(const QString &databasePath, qint64 after, qint64 through)
    : m_thread([this, databasePath, after, through] { read(databasePath, after, through); })
{
}

SearchRowReader::~SearchRowReader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SearchRowReader::read(const QString &databasePath, qint64 after, qint64 through)
{
    try {
        SqliteConnection connection(databasePath);
        ChunkQuery query(connection);
        while (after < through) {
            SearchTokenLists chunk = query.read(after, through, chunkRows);
            after = chunk.through;
            if (!hand(std::move(chunk)))
                return;
        }
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        m_error = std::current_exception();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
}

bool SearchRowReader::hand(SearchTokenLists chunk)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stop || m_chunks.size() < aheadChunks; });
    if (m_stop)
        return false;
    m_chunks.push_back(std::move(chunk));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

std::optional<SearchTokenLists> SearchRowReader::next()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_chunks.empty() || m_done; });
    if (m_chunks.empty()) {
        if (m_error)
            std::rethrow_exception(m_error);
        return std::nullopt;
    }
    SearchTokenLists chunk = std::move(m_chunks.front());
    m_chunks.pop_front();
    lock.unlock();
    m_changed.notify_all();
    return chunk;
}
