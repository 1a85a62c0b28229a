#include "SearchRowReader.h"

#include "DatabaseError.h"
#include "MessageTextFunction.h"
#include "SearchTokenScanner.h"
#include "SqliteConnection.h"

#include <sqlite3.h>

namespace {

// Appends the text's tokens to the chunk as the list of message `id`.
void appendTokenList(SearchTokenLists &chunk, qint64 id, std::string_view text)
{
    const std::size_t begin = chunk.tokens.size();
    SearchTokenScanner scanner(text);
    SearchToken token;
    while (scanner.next(token)) {
        if (chunk.tokens.size() > begin)
            chunk.tokens += ' ';
        chunk.tokens.append(token.text);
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
                appendTokenList(chunk, last, m_text);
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
