#include "SearchIndexFileBuild.h"

#include "DatabaseError.h"
#include "DatabaseLog.h"
#include "SearchIndex.h"
#include "SearchRowReader.h"
#include "SearchTokenizer.h"
#include "SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// The file is nobody else's while it is built: no journal (a failed build is thrown away whole),
// no syncs, its lock taken once for the whole build, and a page cache large enough that FTS5's
// pieces are written out once rather than evicted and read back.
const QString fileSettingsSql = QStringLiteral("PRAGMA search.journal_mode = OFF;"
                                               "PRAGMA search.synchronous = OFF;"
                                               "PRAGMA search.locking_mode = EXCLUSIVE;"
                                               "PRAGMA search.cache_size = -32768;");

// While the index is loaded FTS5 merges none of the pieces it writes (merging them as they come
// rewrites every entry several times over); only a pile far past any normal one is merged at once.
// `SearchIndex::tidyStep` merges them once the index is in place, then puts the usual merging back.
const QString bulkLoadSettingsSql = QStringLiteral(
    "INSERT INTO search.message_text (message_text, rank) VALUES ('automerge', 0);"
    "INSERT INTO search.message_text (message_text, rank) VALUES ('crisismerge', 1000);");

// Feeds token lists to the index; the connection's tokenizer takes their tokens as they are rather
// than scanning texts (`SearchTokenizer`).
class TokenListInsert {
public:
    explicit TokenListInsert(SqliteConnection &connection)
        : m_connection(connection)
    {
        check(sqlite3_prepare_v2(connection.handle(), "INSERT INTO search.message_text (rowid, text) VALUES (?1, ?2)",
                                 -1, &m_statement, nullptr));
    }
    ~TokenListInsert() { sqlite3_finalize(m_statement); }
    TokenListInsert(const TokenListInsert &) = delete;
    TokenListInsert &operator=(const TokenListInsert &) = delete;

    void add(qint64 id, std::string_view tokens)
    {
        sqlite3_bind_int64(m_statement, 1, id);
        sqlite3_bind_text(m_statement, 2, tokens.data(), int(tokens.size()), SQLITE_STATIC);
        const int code = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        if (code != SQLITE_DONE)
            check(code);
    }

private:
    void check(int code) const
    {
        if (code != SQLITE_OK)
            throw DatabaseError(QStringLiteral("The search index failed taking a message: %1")
                                    .arg(QString::fromUtf8(sqlite3_errmsg(m_connection.handle()))),
                                code);
    }

    SqliteConnection &m_connection;
    sqlite3_stmt *m_statement = nullptr;
};

// Thrown inside the build's transaction when it is told to stop: nothing more is written.
struct Stopped {};

} // namespace

SearchIndexFileBuild::SearchIndexFileBuild(const QString &databasePath, const QString &indexPath, qint64 through)
    : m_filePath(filePathFor(indexPath))
    , m_target(through)
    , m_thread([this, databasePath, through] { build(databasePath, through); })
{
}

SearchIndexFileBuild::~SearchIndexFileBuild()
{
    m_stop = true;
    wait();
    if (!m_moved && !removeFile())
        qCWarning(norvoDb) << "search index file left behind:" << m_filePath;
}

QString SearchIndexFileBuild::filePathFor(const QString &indexPath)
{
    return indexPath + QStringLiteral("-building");
}

double SearchIndexFileBuild::progress() const
{
    return m_target > 0 ? double(m_builtThrough.load()) / double(m_target) : 0.0;
}

void SearchIndexFileBuild::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<QString> SearchIndexFileBuild::failure() const
{
    return m_finished ? m_failure : std::nullopt;
}

void SearchIndexFileBuild::build(const QString &databasePath, qint64 through)
{
    try {
        if (!removeFile()) // of a build the program could not finish before
            throw DatabaseError(QStringLiteral("The search index file %1 cannot be removed").arg(m_filePath));
        // The index file alone, attached under the name every statement of the index uses.
        SqliteConnection connection(QStringLiteral(":memory:"));
        const bool takesTokenLists = true;
        SearchTokenizer::registerWith(connection.handle(), &takesTokenLists);
        connection.execute(QStringLiteral("ATTACH DATABASE ?1 AS search"), {m_filePath});
        connection.executeScript(fileSettingsSql);
        connection.transaction([&] {
            connection.executeScript(SearchIndex::schemaSql());
            connection.executeScript(bulkLoadSettingsSql);
            SearchRowReader reader(databasePath, 0, through);
            TokenListInsert insert(connection);
            while (std::optional<SearchTokenLists> chunk = reader.next()) {
                if (m_stop)
                    throw Stopped();
                for (std::size_t i = 0; i < chunk->ids.size(); ++i)
                    insert.add(chunk->ids[i], chunk->list(i));
                m_builtThrough = chunk->through;
            }
            connection.execute(QStringLiteral("INSERT INTO search.index_state VALUES (1, ?1, 1)"), {through});
        });
    } catch (const DatabaseError &error) {
        m_failure = error.message();
    } catch (const Stopped &) {
        m_failure = QStringLiteral("The search index build was stopped");
    }
    m_finished = true;
}

bool SearchIndexFileBuild::removeFile() const
{
    return !QFileInfo::exists(m_filePath) || QFile::remove(m_filePath);
}

void SearchIndexFileBuild::moveTo(const QString &indexPath)
{
    wait();
    for (const QString &path : {indexPath, indexPath + QStringLiteral("-journal")}) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw DatabaseError(QStringLiteral("The search index %1 cannot be replaced").arg(path));
    }
    if (!QFile::rename(m_filePath, indexPath))
        throw DatabaseError(QStringLiteral("The search index %1 cannot be moved to %2").arg(m_filePath, indexPath));
    m_moved = true;
}
