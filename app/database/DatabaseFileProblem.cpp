#include "DatabaseFileProblem.h"

#include "ChatDBManager.h"
#include "ChatTables.h"
#include "SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sqlite3.h>

namespace {

constexpr qint64 headerSize = 100;
constexpr char headerMagic[] = "SQLite format 3"; // followed by a NUL byte

using Kind = DatabaseFileProblem::Kind;

DatabaseFileProblem problem(Kind kind, const QString &path, const QString &detail = {})
{
    return {kind, path, detail};
}

// What the first 100 bytes say: a file cut short before its last page (its header names more pages
// than it holds) or with another start is no database of ours.
std::optional<DatabaseFileProblem> headerProblem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return problem(Kind::cannotOpen, path, file.errorString());
    const QByteArray header = file.read(headerSize);
    if (header.size() < headerSize || !header.startsWith(QByteArray(headerMagic, sizeof headerMagic)))
        return problem(Kind::notADatabase, path);
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    quint32 pageSize = qFromBigEndian<quint16>(bytes + 16);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 changeCounter = qFromBigEndian<quint32>(bytes + 24);
    const quint32 pageCount = qFromBigEndian<quint32>(bytes + 28);
    const quint32 versionValidFor = qFromBigEndian<quint32>(bytes + 92);
    // The page count is only kept up to date when these two agree; a write-ahead log may hold
    // pages the main file does not have yet.
    const bool pageCountValid = pageCount > 0 && versionValidFor == changeCounter && !QFile::exists(path + "-wal");
    if (pageCountValid && qint64(pageCount) * pageSize > file.size())
        return problem(Kind::notADatabase, path);
    return std::nullopt;
}

// Runs the read-only checks of schema version and tables on an open connection.
std::optional<DatabaseFileProblem> schemaProblem(sqlite3 *db, const QString &path)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK
        || sqlite3_step(statement) != SQLITE_ROW) {
        sqlite3_finalize(statement);
        return problem(Kind::notADatabase, path);
    }
    const qint64 version = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (version > ChatDBManager::schemaVersion || version < 0)
        return problem(Kind::newerVersion, path, QString::number(version));
    if (version == 0)
        return std::nullopt; // a new file: the schema is created at the first statement

    const char *const tables[] = {ChatConversationData::table().name, ChatDetailData::table().name,
                                  ChatTimestampData::table().name, PromptListData::table().name};
    for (const char *table : tables) {
        statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1", -1,
                               &statement, nullptr)
            != SQLITE_OK) {
            sqlite3_finalize(statement);
            return problem(Kind::notADatabase, path);
        }
        sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
        const int code = sqlite3_step(statement);
        const bool found = code == SQLITE_ROW && sqlite3_column_int64(statement, 0) > 0;
        sqlite3_finalize(statement);
        if (code != SQLITE_ROW)
            return problem(Kind::notADatabase, path);
        if (!found)
            return problem(Kind::missingTable, path, QString::fromLatin1(table));
    }
    return std::nullopt;
}

} // namespace

std::optional<DatabaseFileProblem> DatabaseFileProblem::of(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (info.isDir())
        return problem(Kind::folder, path);
    if (info.size() == 0)
        return std::nullopt; // SQLite takes an empty file as a new database
    if (auto problem = headerProblem(path))
        return problem;

    SqliteConnection::configureLibrary();
    sqlite3 *db = nullptr;
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (code != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        return problem(Kind::cannotOpen, path, reason);
    }
    std::optional<DatabaseFileProblem> found = schemaProblem(db, path);
    sqlite3_close(db);
    return found;
}

QString DatabaseFileProblem::describe() const
{
    switch (kind) {
    case Kind::folder:
        return QStringLiteral("The local database %1 is a folder, not a file. It was left untouched.").arg(path);
    case Kind::notADatabase:
        return QStringLiteral("The local database %1 is not a database or is damaged. It was left untouched.").arg(path);
    case Kind::newerVersion:
        return QStringLiteral("The local database %1 has schema version %2; this version of Norvo reads only version "
                              "%3. It was left untouched.")
            .arg(path, detail)
            .arg(ChatDBManager::schemaVersion);
    case Kind::missingTable:
        return QStringLiteral("The local database %1 lacks its table \"%2\". It was left untouched.").arg(path, detail);
    case Kind::cannotOpen:
        return QStringLiteral("The local database %1 cannot be read: %2. It was left untouched.").arg(path, detail);
    }
    return {};
}
