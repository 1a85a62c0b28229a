#include "SearchIndex.h"

#include "DatabaseError.h"
#include "DatabaseLog.h"
#include "MessageTextFunction.h"
#include "SearchTokenScanner.h"
#include "SearchTokenizer.h"
#include "SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// A message row's text (`MessageTextFunction`), when it holds a text at all (other kinds, and rows
// that are not JSON, have nothing to find).
#define NORVO_TEXT(row) "message_text(" row ".msg)"
#define NORVO_HAS_TEXT(row) NORVO_TEXT(row) " IS NOT NULL"
// The user's own messages carry the author id "111"; everything else is a reply.
#define NORVO_IS_REPLY(row) "(coalesce(json_extract(" row ".msg, '$.author.id'), '') <> '111')"

// The index keeps only which messages hold a token ("detail=none": no positions, no sizes of the
// texts, since nothing ranks the hits and a term of several tokens is checked against the text
// itself), and no copy of the texts ("content=''"). Its tokens are words and pairs of CJK
// characters (`SearchTokenizer`): one entry per word rather than one per character keeps building
// it cheap. Its state says which messages it has seen, and whether it was built whole.
const QString schemaTablesSql = QStringLiteral(
    "CREATE VIRTUAL TABLE search.message_text USING fts5(text, content='', tokenize='norvo', "
    "columnsize=0, detail=none);"
    "CREATE TABLE search.index_state (id INTEGER PRIMARY KEY CHECK (id = 1), "
    "seen_through INTEGER NOT NULL, complete INTEGER NOT NULL);");

// Temporary triggers of the connection (the database file keeps its schema). They only note each
// stored or deleted message in a table of the connection's in-memory temporary database, never in
// the index file: a damaged, vanished or unwritable index can then never fail the message's own
// write. `catchUp` carries the notes into the index afterwards. Inside a temporary trigger the
// table it changes is named without its database.
const QString triggersSql = QStringLiteral(
    "PRAGMA temp_store = MEMORY;"
    "CREATE TEMP TABLE IF NOT EXISTS search_pending (seq INTEGER PRIMARY KEY, id INTEGER NOT NULL, text TEXT, "
    "removed INTEGER NOT NULL);"
    "CREATE TEMP TRIGGER IF NOT EXISTS search_message_stored AFTER INSERT ON main.chat_detail BEGIN "
    "INSERT INTO search_pending (id, text, removed) VALUES (new.id, " NORVO_TEXT("new") ", 0); "
    "END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS search_message_removed AFTER DELETE ON main.chat_detail WHEN " NORVO_HAS_TEXT("old")
    " BEGIN "
    "INSERT INTO search_pending (id, text, removed) VALUES (old.id, " NORVO_TEXT("old") ", 1); "
    "END;");

const QString dropTriggersSql = QStringLiteral("DROP TRIGGER IF EXISTS temp.search_message_stored;"
                                               "DROP TRIGGER IF EXISTS temp.search_message_removed;"
                                               "DROP TABLE IF EXISTS temp.search_pending;");

// The index stores no copy of the texts: removing a row needs the exact text it was indexed with,
// which the trigger noted from the deleted message row.
const QString storedNotesSql = QStringLiteral(
    "INSERT INTO search.message_text (rowid, text) SELECT id, text FROM temp.search_pending "
    "WHERE removed = 0 AND text IS NOT NULL ORDER BY seq");
const QString removedNotesSql = QStringLiteral(
    "INSERT INTO search.message_text (message_text, rowid, text) SELECT 'delete', id, text FROM temp.search_pending "
    "WHERE removed = 1 ORDER BY seq");
const QString seenThroughSql = QStringLiteral(
    "UPDATE search.index_state SET seen_through = max(seen_through, "
    "(SELECT coalesce(max(id), 0) FROM temp.search_pending WHERE removed = 0))");
const QString notesDoneSql = QStringLiteral("DELETE FROM temp.search_pending");
// Deleted during a rebuild: the build read these rows before or after they went.
const QString removedDuringBuildSql =
    QStringLiteral("SELECT id, text FROM temp.search_pending WHERE removed = 1 AND id <= ?1 ORDER BY seq");
const QString removeOneSql =
    QStringLiteral("INSERT INTO search.message_text (message_text, rowid, text) VALUES ('delete', ?1, ?2)");
const QString holdsRowSql =
    QStringLiteral("SELECT 1 FROM search.message_text WHERE message_text MATCH ?1 AND rowid = ?2");

// A row without a text adds nothing to the index; leaving it out would read its text twice.
const QString indexBatchSql = QStringLiteral("INSERT INTO search.message_text (rowid, text) SELECT d.id, " NORVO_TEXT(
    "d") " FROM main.chat_detail d WHERE d.id > ?1 AND d.id <= ?2");

// A rebuild loads the index with FTS5's merging off (`SearchIndexFileBuild`); `tidyStep` merges
// its pieces at idle turns, then puts the usual merging back.
const QString usualSettingsSql = QStringLiteral(
    "INSERT INTO search.message_text (message_text, rank) VALUES ('automerge', 4);"
    "INSERT INTO search.message_text (message_text, rank) VALUES ('crisismerge', 16);");
// FTS5 keeps its settings in its own table; automerge 0 is only ever set by a rebuild.
const QString mergesPausedSql =
    QStringLiteral("SELECT 1 FROM search.message_text_config WHERE k = 'automerge' AND v = 0");
// Merges pieces of the index until about ?1 pages are written; a negative count merges any two
// pieces, whatever their sizes, so the index ends as one.
const QString mergeSql = QStringLiteral("INSERT INTO search.message_text (message_text, rank) VALUES ('merge', ?1)");

// The columns of a hit, and its scope; the text conditions follow.
const QString hitColumns = QStringLiteral(
    "SELECT d.id, d.msg_id, d.uuid, c.chat_name, " NORVO_IS_REPLY("d") ", " NORVO_TEXT("d") " ");
const QString scopeConditions = QStringLiteral("c.user_id = ?2 AND (?3 = '' OR d.uuid = ?3) AND "
                                               "(?4 < 0 OR " NORVO_IS_REPLY("d") " = ?4)");

// An FTS5 expression of one token, as the tokenizer gave it: a string, with its quotes doubled.
QString quotedToken(std::string_view token)
{
    return QLatin1Char('"') + QString::fromUtf8(token.data(), qsizetype(token.size())).replace('"', QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

qint64 integerOf(const SqlValue &value)
{
    const auto *integer = std::get_if<qint64>(&value);
    return integer ? *integer : 0;
}

QString textOf(const SqlValue &value)
{
    const auto *text = std::get_if<QString>(&value);
    return text ? *text : QString();
}

qint64 kindsParameter(SearchKinds kinds)
{
    switch (kinds) {
    case SearchKinds::questions:
        return 0;
    case SearchKinds::replies:
        return 1;
    case SearchKinds::both:
        break;
    }
    return -1;
}

} // namespace

SearchIndex::SearchIndex(std::function<void()> rebuildStarted)
    : m_rebuildStarted(std::move(rebuildStarted))
{
    m_catchUpTimer.setSingleShot(true);
    m_catchUpTimer.setInterval(0);
    QObject::connect(&m_catchUpTimer, &QTimer::timeout, &m_catchUpTimer, [this] { catchUp(); });
}

SearchIndex::~SearchIndex() = default;

QString SearchIndex::filePathBeside(const QString &databasePath)
{
    const QString suffix = QStringLiteral(".db");
    const QString base = databasePath.endsWith(suffix) ? databasePath.chopped(suffix.size()) : databasePath;
    return base + QStringLiteral("-search.db");
}

QString SearchIndex::schemaSql()
{
    // A file of another format (an index laid out differently) is thrown away and rebuilt.
    return schemaTablesSql + QStringLiteral("PRAGMA search.user_version = %1;").arg(formatVersion);
}

void SearchIndex::attach(SqliteConnection &connection, const QString &databasePath)
{
    m_connection = &connection;
    m_path = filePathBeside(databasePath);
    try {
        // The triggers and the index's table call on these.
        SearchTokenizer::registerWith(connection.handle());
        MessageTextFunction::registerWith(connection.handle());
        installTriggers();
    } catch (const DatabaseError &error) {
        becomeUnavailable(error.message());
        return;
    }
    try {
        openFile();
        readState();
        if (!m_mergesPaused)
            rest();
        else if (m_rebuildStarted)
            m_rebuildStarted(); // the merging after a rebuild of an earlier run goes on
        return;
    } catch (const DatabaseError &error) {
        qCWarning(norvoDb) << "search index not usable, rebuilding it:" << error.message();
    }
    try {
        startBuild(false);
    } catch (const DatabaseError &error) {
        becomeUnavailable(error.message());
    }
}

void SearchIndex::detach()
{
    catchUp();
    m_build.reset();
    m_keepsIndex = false;
    m_resting = false;
    m_connection = nullptr;
    m_status = Status::unavailable;
}

void SearchIndex::openFile()
{
    if (!QFileInfo::exists(m_path))
        throw DatabaseError(QStringLiteral("The search index %1 does not exist").arg(m_path));
    attachFile(*m_connection, m_path);
    const std::vector<SqlRow> version = m_connection->query(QStringLiteral("PRAGMA search.user_version"));
    const qint64 userVersion = version.empty() ? 0 : integerOf(version.front().front());
    if (userVersion != formatVersion)
        throw DatabaseError(QStringLiteral("The search index %1 has format %2").arg(m_path).arg(userVersion));
}

void SearchIndex::rest()
{
    detachFile();
    m_resting = true;
}

bool SearchIndex::wake()
{
    if (!m_resting)
        return m_status == Status::ready;
    // ATTACH is refused inside a transaction; the file stays put until the next call outside one.
    if (m_connection->inTransaction())
        return false;
    m_resting = false;
    try {
        attachFile(*m_connection, m_path);
        return true;
    } catch (const DatabaseError &error) {
        rebuildAfter(QStringLiteral("index not attached again: ") + error.message());
    }
    return false;
}

void SearchIndex::attachFile(SqliteConnection &connection, const QString &path)
{
    connection.execute(QStringLiteral("ATTACH DATABASE ?1 AS search"), {path});
    // Derived data: a crash that damages it costs a rebuild, never a message. Without a journal
    // file and without syncs, keeping it current costs little more than the message's own write.
    connection.executeScript(QStringLiteral("PRAGMA search.journal_mode = MEMORY; PRAGMA search.synchronous = OFF;"));
}

void SearchIndex::indexStoredMessage(SqliteConnection &connection, const QString &indexPath, qint64 rowId)
{
    // The writer's own connection: the index's table and its batch call on these too.
    SearchTokenizer::registerWith(connection.handle());
    MessageTextFunction::registerWith(connection.handle());
    attachFile(connection, indexPath);
    // The row is past what the index has seen: the index's own connection never noted it.
    connection.transaction([&connection, rowId] {
        connection.execute(indexBatchSql, {rowId - 1, rowId});
        connection.execute(QStringLiteral("UPDATE search.index_state SET seen_through = max(seen_through, ?1)"), {rowId});
    });
}

void SearchIndex::readState()
{
    const std::vector<SqlRow> rows =
        m_connection->query(QStringLiteral("SELECT seen_through, complete FROM search.index_state"));
    if (rows.size() != 1 || integerOf(rows.front()[1]) != 1)
        throw DatabaseError(QStringLiteral("The search index %1 was not built whole").arg(m_path));
    // Probe the index itself, so that a damaged file shows now rather than at the first search.
    m_connection->query(QStringLiteral("SELECT rowid FROM search.message_text WHERE message_text MATCH 'abc' LIMIT 1"));
    if (newestMessageId() > integerOf(rows.front()[0]))
        throw DatabaseError(QStringLiteral("The search index %1 has not seen the newest messages").arg(m_path));
    m_status = Status::ready;
    m_mergesPaused = !m_connection->query(mergesPausedSql).empty();
}

qint64 SearchIndex::newestMessageId()
{
    const std::vector<SqlRow> rows = m_connection->query(QStringLiteral("SELECT max(id) FROM main.chat_detail"));
    return rows.empty() ? 0 : integerOf(rows.front().front());
}

void SearchIndex::installTriggers()
{
    m_connection->executeScript(triggersSql);
}

void SearchIndex::dropTriggers()
{
    m_connection->executeScript(dropTriggersSql);
}

void SearchIndex::detachFile()
{
    try {
        m_connection->execute(QStringLiteral("DETACH DATABASE search"));
    } catch (const DatabaseError &) {
        // It was never attached (the file could not be opened).
    }
}

void SearchIndex::discardFile()
{
    detachFile();
    for (const QString &path : {m_path, m_path + QStringLiteral("-journal")}) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw DatabaseError(QStringLiteral("The search index %1 cannot be removed").arg(path));
    }
}

void SearchIndex::rebuild()
{
    if (!m_connection)
        return;
    catchUp();
    if (m_resting && !wake())
        return; // it is being rebuilt already
    try {
        if (m_status == Status::unavailable)
            installTriggers(); // they went with the index
        startBuild(m_status == Status::ready || m_keepsIndex);
    } catch (const DatabaseError &error) {
        becomeUnavailable(error.message());
    }
}

void SearchIndex::startBuild(bool keepCurrent)
{
    m_resting = false;
    m_build.reset();
    m_mergesPaused = false;
    if (newestMessageId() == 0) {
        createEmpty(); // nothing to read: no need to wait for a thread
        return;
    }
    if (m_status == Status::ready && keepCurrent) {
        // Should the program end before the new index is in place, this one has missed what was
        // stored meanwhile: the next start builds it afresh.
        m_connection->execute(QStringLiteral("UPDATE search.index_state SET complete = 0"));
        detachFile();
    } else if (!keepCurrent) {
        discardFile();
    }
    m_keepsIndex = keepCurrent;
    // What was noted before now is read by the build; from here on the notes wait for it.
    m_connection->execute(notesDoneSql);
    m_build = std::make_unique<SearchIndexFileBuild>(m_connection->path(), m_path, newestMessageId());
    m_status = Status::building;
    if (m_rebuildStarted) {
        m_rebuildStarted();
        return;
    }
    finishBuild(); // nobody watches it: all at once
    while (tidyStep(1000)) {
    }
}

void SearchIndex::createEmpty()
{
    discardFile();
    m_keepsIndex = false;
    attachFile(*m_connection, m_path);
    m_connection->transaction([this] {
        m_connection->executeScript(schemaSql());
        m_connection->execute(QStringLiteral("INSERT INTO search.index_state VALUES (1, 0, 1)"));
        m_connection->execute(notesDoneSql);
    });
    m_status = Status::ready;
}

bool SearchIndex::pollBuild()
{
    if (m_status != Status::building || !m_build)
        return false;
    if (m_build->isFinished())
        finishBuild();
    return m_status == Status::building;
}

void SearchIndex::finishBuild()
{
    const std::unique_ptr<SearchIndexFileBuild> build = std::move(m_build);
    build->wait();
    if (const std::optional<QString> failure = build->failure()) {
        buildFailed(*failure);
        return;
    }
    try {
        build->moveTo(m_path);
        m_keepsIndex = false; // it is replaced
        attachFile(*m_connection, m_path);
        m_connection->transaction([this, &build] { catchUpAfterBuild(build->target()); });
        m_status = Status::ready;
        m_mergesPaused = true;
    } catch (const DatabaseError &error) {
        buildFailed(error.message());
    }
}

void SearchIndex::buildFailed(const QString &why)
{
    if (!m_keepsIndex) {
        becomeUnavailable(QStringLiteral("rebuild failed: ") + why);
        return;
    }
    qCWarning(norvoDb) << "search index rebuild failed, keeping the index before it:" << why;
    m_keepsIndex = false;
    try {
        attachFile(*m_connection, m_path);
        m_connection->execute(QStringLiteral("UPDATE search.index_state SET complete = 1"));
        m_status = Status::ready;
        m_mergesPaused = !m_connection->query(mergesPausedSql).empty();
    } catch (const DatabaseError &error) {
        becomeUnavailable(error.message());
        return;
    }
    catchUp(); // what was stored and deleted during the build
}

void SearchIndex::catchUpAfterBuild(qint64 buildTarget)
{
    std::vector<SqlRow> removed = m_connection->query(removedDuringBuildSql, {buildTarget});
    for (const SqlRow &note : removed) {
        const qint64 rowId = integerOf(note[0]);
        const QString text = textOf(note[1]);
        if (indexHolds(rowId, text))
            m_connection->execute(removeOneSql, {rowId, text});
    }
    // Whatever was stored since the build started, by this connection or another one.
    const qint64 newest = newestMessageId();
    m_connection->execute(indexBatchSql, {buildTarget, newest});
    m_connection->execute(QStringLiteral("UPDATE search.index_state SET seen_through = max(seen_through, ?1)"), {newest});
    m_connection->execute(notesDoneSql);
}

bool SearchIndex::indexHolds(qint64 rowId, const QString &text)
{
    // A row the index holds is found by any of its tokens; the first one does.
    const QByteArray utf8 = text.toUtf8();
    SearchTokenScanner scanner(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    SearchToken token;
    if (!scanner.next(token))
        return false; // nothing of it was ever indexed
    return !m_connection->query(holdsRowSql, {quotedToken(token.text), rowId}).empty();
}

bool SearchIndex::tidyStep(int pages)
{
    if (m_status != Status::ready || !m_mergesPaused)
        return false;
    try {
        const int changesBefore = sqlite3_total_changes(m_connection->handle());
        m_connection->execute(mergeSql, {-qint64(pages)});
        // The command itself counts as one change; the rows it merged count as more.
        if (sqlite3_total_changes(m_connection->handle()) - changesBefore < 2) {
            m_connection->executeScript(usualSettingsSql);
            m_mergesPaused = false;
        }
    } catch (const DatabaseError &error) {
        rebuildAfter(QStringLiteral("index not merged: ") + error.message());
        return false;
    }
    return m_mergesPaused;
}

void SearchIndex::becomeUnavailable(const QString &why)
{
    qCWarning(norvoDb) << "search index unavailable:" << why;
    m_status = Status::unavailable;
    m_resting = false;
    m_build.reset();
    m_keepsIndex = false;
    if (!m_connection)
        return;
    try {
        dropTriggers();
        discardFile();
    } catch (const DatabaseError &error) {
        // The triggers are gone or were never made; a file left behind is replaced next time.
        qCWarning(norvoDb) << "search index not removed:" << error.message();
    }
}

double SearchIndex::progress() const
{
    if (m_status == Status::ready)
        return 1.0;
    return m_build ? m_build->progress() : 0.0;
}

std::vector<SearchHit> SearchIndex::search(const SearchTerms &terms, const SearchFilter &filter)
{
    if (terms.isEmpty() || filter.userId.isEmpty())
        return {};
    catchUp();
    if (!wake())
        return {};
    try {
        return runSearch(terms, filter);
    } catch (const DatabaseError &error) {
        rebuildAfter(QStringLiteral("search failed: ") + error.message());
    }
    return {};
}

void SearchIndex::catchUp()
{
    m_catchUpTimer.stop();
    m_writesWaiting = 0;
    // Inside a running transaction an index failure could roll the caller's writes back with it;
    // the notes wait for the next call outside one. During a rebuild they wait for its end.
    if (!m_connection || m_status != Status::ready || m_connection->inTransaction())
        return;
    try {
        // A resting index is attached only for notes to carry (and never inside the transaction).
        if (m_resting && (!hasPending() || !wake()))
            return;
        m_connection->transaction([this] { applyPending(); });
    } catch (const DatabaseError &error) {
        rebuildAfter(QStringLiteral("index not kept current: ") + error.message());
    }
}

void SearchIndex::catchUpSoon()
{
    if (++m_writesWaiting >= catchUpBatch)
        catchUp();
    else
        m_catchUpTimer.start();
}

bool SearchIndex::hasPending()
{
    return !m_connection->query(QStringLiteral("SELECT 1 FROM temp.search_pending LIMIT 1")).empty();
}

void SearchIndex::applyPending()
{
    if (!hasPending())
        return;
    // Row ids only grow, so a message is noted as stored before it is ever noted as removed:
    // indexing every stored one first, then removing, keeps the order that matters.
    m_connection->execute(storedNotesSql);
    m_connection->execute(removedNotesSql);
    m_connection->execute(seenThroughSql);
    m_connection->execute(notesDoneSql);
}

void SearchIndex::rebuildAfter(const QString &why)
{
    qCWarning(norvoDb) << "search index rebuilt:" << why;
    try {
        startBuild(false);
    } catch (const DatabaseError &error) {
        becomeUnavailable(error.message());
    }
}

std::vector<SearchHit> SearchIndex::runSearch(const SearchTerms &terms, const SearchFilter &filter)
{
    const QString expression = terms.matchExpression();
    std::vector<SqlValue> parameters{expression, filter.userId, filter.chatId, kindsParameter(filter.kinds),
                                     qint64(filter.limit)};
    QString sql = hitColumns;
    // The index hands out its rows newest first by itself; a scan walks the messages' key down.
    const QString newestFirst = expression.isEmpty() ? QStringLiteral("d.id") : QStringLiteral("f.rowid");
    if (expression.isEmpty()) {
        // Only terms without a token (one CJK character, symbols): look through the newest
        // messages one by one.
        sql += QStringLiteral("FROM main.chat_detail d JOIN main.chat_conversation c ON c.chat_id = d.uuid "
                              "WHERE " NORVO_HAS_TEXT("d") " AND ");
    } else {
        sql += QStringLiteral("FROM search.message_text f JOIN main.chat_detail d ON d.id = f.rowid "
                              "JOIN main.chat_conversation c ON c.chat_id = d.uuid "
                              "WHERE f.message_text MATCH ?1 AND ");
    }
    sql += scopeConditions;
    // Each checked term is a bound pattern; only the number of conditions varies.
    for (const QString &pattern : terms.checkedTermPatterns()) {
        parameters.emplace_back(pattern);
        sql += QStringLiteral(" AND " NORVO_TEXT("d") " LIKE ?%1 ESCAPE '\\'").arg(parameters.size());
    }
    sql += QStringLiteral(" ORDER BY %1 DESC LIMIT ?5").arg(newestFirst);

    std::vector<SearchHit> hits;
    m_connection->forEachRow(sql, parameters, [&hits](const SqlRow &row) {
        hits.push_back({integerOf(row[0]), textOf(row[1]), textOf(row[2]), textOf(row[3]), integerOf(row[4]) != 0,
                        textOf(row[5])});
    });
    return hits;
}

std::vector<qint64> SearchIndex::matchRowIds(const QString &expression, int limit)
{
    wake(); // a resting index is attached again; an index that is not ready fails the look-up
    std::vector<qint64> ids;
    m_connection->forEachRow(
        QStringLiteral("SELECT rowid FROM search.message_text WHERE message_text MATCH ?1 ORDER BY rowid DESC LIMIT ?2"),
        {expression, qint64(limit)}, [&ids](const SqlRow &row) { ids.push_back(integerOf(row[0])); });
    return ids;
}
