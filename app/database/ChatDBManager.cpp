/*
 * Owns one SQLite connection to the local chat database, opened lazily on first use. open checks
 * the file, creates the schema in a fresh file, refuses any other schema version and attaches the
 * search index. The table helpers reach the connection through callbacks into connection(), so
 * they trigger the open too. closeConnection, fileProblem and keepAside let a caller drop the
 * connection, inspect the file and move an unusable file aside before the next open. The message
 * queries page through chat_detail by uuid.
 */
#include "ChatDBManager.h"

#include "DatabaseError.h"
#include "DateTimeText.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <sqlite3.h>

namespace {

const QString fileName = QStringLiteral("norvo2.db");

// The messages a query selects, in its order, read straight from the statement.
std::vector<ChatDetailData> detailRows(SqliteConnection &connection, const QString &sql,
                                       const std::vector<SqlValue> &parameters)
{
    std::vector<ChatDetailData> rows;
    connection.forEachRow(sql, parameters, [&rows](const SqlRow &values) { rows.push_back(ChatDetailData::fromSql(values)); });
    return rows;
}

} // namespace

// Each table helper gets a callback rather than a connection, so none of them opens the file until
// a query runs.
ChatDBManager::ChatDBManager(QString filePath)
    : m_filePath(std::move(filePath))
    , m_chatConversation([this]() -> SqliteConnection & { return connection(); })
    , m_chatDetail([this]() -> SqliteConnection & { return connection(); })
    , m_chatTimestamp([this]() -> SqliteConnection & { return connection(); })
    , m_promptList([this]() -> SqliteConnection & { return connection(); })
    , m_searchIndex([this] { m_searchIndexBuilder.start(); })
    , m_searchIndexBuilder(m_searchIndex)
{
}

ChatDBManager::~ChatDBManager()
{
    // Messages noted but not yet indexed would otherwise cost a rebuild at the next start.
    m_searchIndex.catchUp();
}

QString ChatDBManager::documentsFolder()
{
    QString folder = qEnvironmentVariable("NORVO_DOCUMENTS_DIR");
    // A non-empty NORVO_DOCUMENTS_DIR takes precedence over the platform's documents location.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        throw DatabaseError(QStringLiteral("The documents folder for the local database cannot be determined"));
    // A fresh system often has no documents folder yet (Linux without xdg-user-dirs, a root
    // account); without this every store would fail for the life of the installation.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("The documents folder %1 does not exist and cannot be created").arg(folder));
    return folder;
}

QString ChatDBManager::defaultFilePath()
{
    // The result is the folder joined to norvo2.db, e.g. "...\Documents\norvo2.db" with native
    // separators on Windows.
    return QDir::toNativeSeparators(QDir(documentsFolder()).filePath(fileName));
}

SqliteConnection &ChatDBManager::connection()
{
    // A failed open throws before m_connection is set, so the next call tries again.
    if (!m_connection)
        open();
    return *m_connection;
}

QString ChatDBManager::pathToOpen() const
{
    // An empty path asks for the default one, which throws when no documents folder can be had.
    return m_filePath.isEmpty() ? defaultFilePath() : m_filePath;
}

void ChatDBManager::open()
{
    const QString path = pathToOpen();
    // Opening for writing would already change a file that SQLite can read but we cannot use
    // (a hot journal rolled back, a schema created in a file lacking a table).
    if (const std::optional<DatabaseFileProblem> problem = DatabaseFileProblem::of(path))
        throw DatabaseError(problem->describe(), problem->kind == DatabaseFileProblem::Kind::cannotOpen ? SQLITE_CANTOPEN : SQLITE_NOTADB);
    auto connection = std::make_unique<SqliteConnection>(path);
    const std::vector<SqlRow> version = connection->query(QStringLiteral("PRAGMA user_version"));
    // A fresh file reports user_version 0, and an empty result is treated the same.
    const qint64 userVersion = version.empty() ? 0 : std::get<qint64>(version.front().front());
    if (userVersion == 0) {
        // All tables and the chat_uuid index are created in one transaction, with user_version set
        // last. A failure leaves version 0, and the next open retries the whole creation.
        connection->transaction([&connection] {
            connection->executeScript(ChatConversationData::table().createStatement());
            connection->executeScript(ChatDetailData::table().createStatement());
            connection->executeScript(QStringLiteral("CREATE INDEX IF NOT EXISTS chat_uuid ON chat_detail (uuid)"));
            connection->executeScript(ChatTimestampData::table().createStatement());
            connection->executeScript(PromptListData::table().createStatement());
            connection->executeScript(QStringLiteral("PRAGMA user_version = 1;"));
        });
    } else if (userVersion != schemaVersion) {
        throw DatabaseError(QStringLiteral("The local database %1 has schema version %2; this version of Norvo "
                                           "reads only version %3. The file was left unchanged.")
                                .arg(path)
                                .arg(userVersion)
                                .arg(schemaVersion));
    }
    // The resolved path is kept, so keepAside and later messages name the file actually opened.
    m_filePath = path;
    m_connection = std::move(connection);
    // Attached only after the schema check passes, so the index never sees a refused file.
    m_searchIndex.attach(*m_connection, path);
}

void ChatDBManager::closeConnection()
{
    // A connection inside a transaction is left open, so a call from within a transaction body
    // does nothing.
    if (m_connection && !m_connection->inTransaction()) {
        m_searchIndex.detach(); // it holds the connection
        m_connection.reset();
    }
}

std::optional<DatabaseFileProblem> ChatDBManager::fileProblem()
{
    // An open connection means the file was usable, so there is nothing to report.
    if (m_connection)
        return std::nullopt;
    QString path;
    try {
        path = pathToOpen();
    } catch (const DatabaseError &error) {
        // When even the path cannot be worked out, the problem names the configured path, which is
        // empty for the default.
        return DatabaseFileProblem{DatabaseFileProblem::Kind::cannotOpen, m_filePath, error.message()};
    }
    return DatabaseFileProblem::of(path);
}

QString ChatDBManager::keepAside()
{
    if (m_connection)
        throw DatabaseError(QStringLiteral("The local database %1 is in use and is not moved").arg(m_filePath));
    const QString path = pathToOpen();
    // The file becomes "norvo2.db.unusable-<stamp>"; if that name exists, "-2", "-3" and so on are
    // appended until one is free.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = QStringLiteral("%1.unusable-%2").arg(path, stamp);
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = QStringLiteral("%1.unusable-%2-%3").arg(path, stamp).arg(n);
    // The main file is moved first; a companion left behind after it fails is reported by the loop
    // below.
    if (!QDir().rename(path, kept))
        throw DatabaseError(QStringLiteral("The local database %1 cannot be renamed to %2").arg(path, kept));
    // A journal left beside the file belongs to it; a new database would take it for its own.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion) && !QDir().rename(companion, kept + QLatin1String(suffix)))
            throw DatabaseError(QStringLiteral("The file %1 cannot be renamed to %2").arg(companion, kept + QLatin1String(suffix)));
    }
    return kept;
}

std::vector<ChatDetailData> ChatDBManager::messagesWithUuid(const QString &uuid)
{
    // Returns the newest pageSize messages, highest id first. The caller passes the smallest id it
    // has seen to messagesMoreWithUuid for the next page.
    return detailRows(connection(), QStringLiteral("SELECT * FROM chat_detail WHERE uuid = ?1 ORDER BY id DESC LIMIT ?2"),
                      {uuid, pageSize});
}

std::vector<ChatDetailData> ChatDBManager::messagesMoreWithUuid(const QString &uuid, qint64 id)
{
    // id < ?2 leaves out the message already held, so pages never overlap.
    return detailRows(connection(),
                      QStringLiteral("SELECT * FROM chat_detail WHERE uuid = ?1 AND id < ?2 ORDER BY id DESC LIMIT ?3"),
                      {uuid, id, pageSize});
}

std::vector<StoredMessageRow> ChatDBManager::messagesAfter(const QString &uuid, qint64 afterId, qint64 limit)
{
    // Any column value that is not text, NULL included, becomes nullopt.
    const auto text = [](const SqlValue &value) {
        return std::holds_alternative<QString>(value) ? std::optional<QString>(std::get<QString>(value)) : std::nullopt;
    };
    std::vector<StoredMessageRow> rows;
    // Unlike the paging queries, this reads oldest first: at most limit rows with ids above
    // afterId, so afterId 0 starts from the chat's first message.
    connection().forEachRow(
        QStringLiteral("SELECT id, msg, msg_id, msg_type, ext, createTime, updateTime FROM chat_detail "
                       "WHERE uuid = ?1 AND id > ?2 ORDER BY id ASC LIMIT ?3"),
        {uuid, afterId, limit}, [&](const SqlRow &values) {
            rows.push_back({std::get<qint64>(values[0]), text(values[1]), text(values[2]), text(values[3]),
                            text(values[4]), text(values[5]), text(values[6])});
        });
    return rows;
}

qint64 ChatDBManager::messageCount(const QString &uuid)
{
    const std::vector<SqlRow> rows =
        connection().query(QStringLiteral("SELECT COUNT(*) FROM chat_detail WHERE uuid = ?1"), {uuid});
    // COUNT yields one integer row; anything else is reported as a failure rather than read as
    // zero.
    if (rows.empty() || rows.front().empty() || !std::holds_alternative<qint64>(rows.front().front()))
        throw DatabaseError(QStringLiteral("The message count of a chat could not be read"));
    return std::get<qint64>(rows.front().front());
}

int ChatDBManager::insertOrUpdateShortMsg(const QString &lastShortMsg, const QDateTime &updateTime,
                                          const QString &chatId)
{
    // Returns the number of changed rows, 0 when no chat has that id; updateTime is stored as
    // DateTimeText text.
    return connection().execute(
        QStringLiteral("UPDATE chat_conversation SET last_short_msg = ?1, updateTime = ?2 WHERE chat_id = ?3"),
        {lastShortMsg, DateTimeText::format(updateTime), chatId});
}

int ChatDBManager::saveMaxTokens(qint64 maxTokens, const QString &chatId)
{
    // Returns the number of changed rows, 0 for an unknown chat id.
    return connection().execute(QStringLiteral("UPDATE chat_conversation SET max_tokens = ?1 WHERE chat_id = ?2"),
                                {maxTokens, chatId});
}

void ChatDBManager::transaction(const std::function<void()> &body)
{
    // The connection is opened first if needed, so the body and the table helpers it calls share
    // the one transaction, during which closeConnection does nothing.
    connection().transaction(body);
}
