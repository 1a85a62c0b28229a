#pragma once

#include <QString>
#include <stdexcept>

// The one error of the local database and its stores: a file that cannot be opened or is not a
// database, a schema version this build does not read, a refused write, an SQL error, or a stored
// value that cannot be read back. The message says what failed and is safe to show or log (it
// names tables, columns and the file's path, never stored values).
class DatabaseError : public std::runtime_error {
public:
    // `sqliteCode`: SQLite's (extended) result code when SQLite reported the failure, else 0.
    explicit DatabaseError(const QString &message, int sqliteCode = 0)
        : std::runtime_error(message.toStdString())
        , m_sqliteCode(sqliteCode)
    {
    }
    QString message() const { return QString::fromStdString(what()); }
    int sqliteCode() const { return m_sqliteCode; }

private:
    int m_sqliteCode;
};
