#pragma once

#include "SqlValue.h"

#include <QHash>
#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection with prepared-statement reuse. Every statement takes outside values only
// as bound parameters (?1, ?2, …); the SQL text itself is always the caller's constant text.
// Every failure throws DatabaseError. Not thread-safe: the whole app uses it on the UI thread.
class SqliteConnection {
public:
    // Opens (creating when missing) the file at `path`. Throws DatabaseError.
    explicit SqliteConnection(const QString &path);
    // Sets SQLite's process-wide options, once, before the process's first connection (also one
    // opened without this class).
    static void configureLibrary();
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    const QString &path() const { return m_path; }
    // The open connection, to register extensions on it (a tokenizer, a function).
    sqlite3 *handle() const { return m_db; }

    // Runs one or more statements without parameters or results (schema, pragmas).
    void executeScript(const QString &sql);
    // Runs one statement; returns the number of rows it changed.
    int execute(const QString &sql, const std::vector<SqlValue> &parameters = {});
    // Runs one INSERT; returns the new row's rowid.
    qint64 insert(const QString &sql, const std::vector<SqlValue> &parameters = {});
    // Runs one query; returns its rows in SQL order, each value in column order.
    std::vector<SqlRow> query(const QString &sql, const std::vector<SqlValue> &parameters = {});
    // Runs one query and hands each row to `each` in SQL order, without collecting them.
    void forEachRow(const QString &sql, const std::vector<SqlValue> &parameters,
                    const std::function<void(const SqlRow &)> &each);

    // Runs `body` between "BEGIN TRANSACTION" and "COMMIT TRANSACTION"; inside a running
    // transaction, on a savepoint of it. Any exception from `body` (or from the commit) rolls the
    // transaction (or savepoint) back and is passed on.
    void transaction(const std::function<void()> &body);
    bool inTransaction() const { return m_depth > 0; }

private:
    class Statement;
    sqlite3_stmt *prepared(const QString &sql);
    [[noreturn]] void fail(const QString &what, int code) const;

    QString m_path;
    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_statements;
    int m_depth = 0;
};
