#include "SqliteConnection.h"

#include "DatabaseError.h"
#include "DatabaseLog.h"

#include <sqlite3.h>

namespace {

// How long a statement waits for another connection's lock before it fails.
constexpr int lockWaitMs = 5000;

} // namespace

class SqliteConnection::Statement {
public:
    Statement(SqliteConnection &connection, const QString &sql, const std::vector<SqlValue> &parameters)
        : m_connection(connection)
        , m_sql(sql)
        , m_statement(connection.prepared(sql))
    {
        for (std::size_t i = 0; i < parameters.size(); ++i)
            bind(int(i) + 1, parameters[i]);
    }
    ~Statement()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // True while a row is available.
    bool step()
    {
        const int code = sqlite3_step(m_statement);
        if (code == SQLITE_ROW)
            return true;
        if (code == SQLITE_DONE)
            return false;
        m_connection.fail(QStringLiteral("running \"%1\"").arg(m_sql), code);
    }

    // Reads the current row into `values`, reusing its storage.
    void readRow(SqlRow &values) const
    {
        const int count = sqlite3_column_count(m_statement);
        values.clear();
        values.reserve(count);
        for (int column = 0; column < count; ++column) {
            switch (sqlite3_column_type(m_statement, column)) {
            case SQLITE_INTEGER:
                values.emplace_back(qint64(sqlite3_column_int64(m_statement, column)));
                break;
            case SQLITE_FLOAT:
                values.emplace_back(sqlite3_column_double(m_statement, column));
                break;
            case SQLITE_NULL:
                values.emplace_back(std::monostate());
                break;
            default: {
                // TEXT (and BLOB, read as its bytes' UTF-8 text).
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
                const int size = sqlite3_column_bytes(m_statement, column);
                values.emplace_back(QString::fromUtf8(text, size));
                break;
            }
            }
        }
    }

private:
    void bind(int index, const SqlValue &value)
    {
        int code = SQLITE_OK;
        if (const auto *integer = std::get_if<qint64>(&value)) {
            code = sqlite3_bind_int64(m_statement, index, *integer);
        } else if (const auto *real = std::get_if<double>(&value)) {
            code = sqlite3_bind_double(m_statement, index, *real);
        } else if (const auto *text = std::get_if<QString>(&value)) {
            // Kept until the statement is reset, so that SQLite reads it in place rather than
            // taking a copy of its own (a stored reply can be megabytes).
            code = bindUtf8(index, text->toUtf8());
        } else if (const auto *utf8 = std::get_if<QByteArray>(&value)) {
            code = bindUtf8(index, *utf8);
        } else {
            code = sqlite3_bind_null(m_statement, index);
        }
        if (code != SQLITE_OK)
            m_connection.fail(QStringLiteral("binding parameter %1 of \"%2\"").arg(index).arg(m_sql), code);
    }

    int bindUtf8(int index, const QByteArray &text)
    {
        const QByteArray &kept = m_texts.emplace_back(text);
        return sqlite3_bind_text64(m_statement, index, kept.constData(), sqlite3_uint64(kept.size()), SQLITE_STATIC,
                                   SQLITE_UTF8);
    }

    SqliteConnection &m_connection;
    const QString &m_sql;
    sqlite3_stmt *m_statement;
    std::vector<QByteArray> m_texts; // the bound texts in UTF-8, cleared from the statement first
};

void SqliteConnection::configureLibrary()
{
    static const int code = [] {
        // SQLite counts the memory it holds under a lock that every thread's allocations take;
        // nothing here reads the count, and a search index rebuild's two threads, both allocating
        // all the time, would wait for each other on it.
        const int result = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        if (result != SQLITE_OK)
            qCWarning(norvoDb) << "SQLite was started before its options could be set:" << sqlite3_errstr(result);
        return result;
    }();
    Q_UNUSED(code);
}

SqliteConnection::SqliteConnection(const QString &path)
    : m_path(path)
{
    configureLibrary();
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                     // One thread only (see the class): SQLite's own locking is not needed.
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(QStringLiteral("The local database %1 cannot be opened: %2").arg(path, reason), code);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Another process reading the file (a second window, a backup, sqlite3 on the command line)
    // holds a shared lock for a moment; without waiting, a commit then fails at once with
    // SQLITE_BUSY and the message it was storing is lost.
    sqlite3_busy_timeout(m_db, lockWaitMs);
}

SqliteConnection::~SqliteConnection()
{
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

void SqliteConnection::fail(const QString &what, int code) const
{
    throw DatabaseError(QStringLiteral("The local database %1 failed %2: %3 (SQLite code %4)")
                            .arg(m_path, what, QString::fromUtf8(sqlite3_errmsg(m_db)))
                            .arg(code),
                        code);
}

sqlite3_stmt *SqliteConnection::prepared(const QString &sql)
{
    if (sqlite3_stmt *statement = m_statements.value(sql))
        return statement;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const int code = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                        &statement, nullptr);
    if (code != SQLITE_OK)
        fail(QStringLiteral("preparing \"%1\"").arg(sql), code);
    if (!statement)
        throw DatabaseError(QStringLiteral("The statement \"%1\" is empty").arg(sql));
    m_statements.insert(sql, statement);
    return statement;
}

void SqliteConnection::executeScript(const QString &sql)
{
    char *message = nullptr;
    const int code = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    sqlite3_free(message); // sqlite3_errmsg below reports the same text
    if (code != SQLITE_OK)
        fail(QStringLiteral("running \"%1\"").arg(sql), code);
}

int SqliteConnection::execute(const QString &sql, const std::vector<SqlValue> &parameters)
{
    Statement statement(*this, sql, parameters);
    while (statement.step()) {
    }
    return sqlite3_changes(m_db);
}

qint64 SqliteConnection::insert(const QString &sql, const std::vector<SqlValue> &parameters)
{
    Statement statement(*this, sql, parameters);
    while (statement.step()) {
    }
    return sqlite3_last_insert_rowid(m_db);
}

std::vector<SqlRow> SqliteConnection::query(const QString &sql, const std::vector<SqlValue> &parameters)
{
    std::vector<SqlRow> rows;
    forEachRow(sql, parameters, [&rows](const SqlRow &row) { rows.push_back(row); });
    return rows;
}

void SqliteConnection::forEachRow(const QString &sql, const std::vector<SqlValue> &parameters,
                                  const std::function<void(const SqlRow &)> &each)
{
    Statement statement(*this, sql, parameters);
    SqlRow row;
    while (statement.step()) {
        statement.readRow(row);
        each(row);
    }
}

void SqliteConnection::transaction(const std::function<void()> &body)
{
    const bool nested = m_depth > 0;
    const QString savepoint = QStringLiteral("norvo_nested_%1").arg(m_depth);
    execute(nested ? QStringLiteral("SAVEPOINT ") + savepoint : QStringLiteral("BEGIN TRANSACTION"));
    ++m_depth;
    try {
        body();
        execute(nested ? QStringLiteral("RELEASE ") + savepoint : QStringLiteral("COMMIT TRANSACTION"));
        --m_depth;
    } catch (...) {
        --m_depth;
        // SQLite may already have rolled the whole transaction back on its own (out of memory,
        // disk full); there is then nothing left to undo.
        if (!sqlite3_get_autocommit(m_db)) {
            if (nested)
                sqlite3_exec(m_db, (QStringLiteral("ROLLBACK TO ") + savepoint + QStringLiteral("; RELEASE ") + savepoint)
                                       .toUtf8().constData(), nullptr, nullptr, nullptr);
            else
                sqlite3_exec(m_db, "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
        }
        throw;
    }
}
