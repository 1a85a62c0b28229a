#pragma once

#include "core/CacheManager.h"
#include "core/LoginManager.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <variant>

// A fresh documents folder and a fresh database object per test, and a second, independent
// SQLite connection to look at (or prepare) the file from outside the stores.
class DatabaseFixture {
public:
    // Points the documents folder at a new temporary folder (or at `documents` inside it), and
    // rebuilds CacheManager's caches so that the next statement opens a new file there.
    void reset(const QString &documents = {})
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_documents = documents.isEmpty() ? m_home->path() : m_home->filePath(documents);
        qputenv("NORVO_DOCUMENTS_DIR", m_documents.toUtf8());
        CacheManager::instance().initCache(m_home->filePath("preferences.ini"));
        LoginManager::instance().saveUserId("user-1");
        LoginManager::instance().saveToken("user-1");
    }

    QString documents() const { return m_documents; }
    QString homePath(const QString &name) const { return m_home->filePath(name); }
    QString dbFile() const { return QDir(m_documents).filePath("norvo2.db"); }

    // Runs SQL on the file through a separate connection; rows as lists of text ("NULL" for null).
    QList<QStringList> sql(const QString &statement) const
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open(dbFile().toUtf8().constData(), &db) != SQLITE_OK) {
            sqlite3_close(db);
            throw std::runtime_error("test cannot open the file");
        }
        QList<QStringList> rows;
        char *error = nullptr;
        const int code = sqlite3_exec(
            db, statement.toUtf8().constData(),
            [](void *out, int count, char **values, char **) {
                QStringList row;
                for (int i = 0; i < count; ++i)
                    row << (values[i] ? QString::fromUtf8(values[i]) : QStringLiteral("NULL"));
                static_cast<QList<QStringList> *>(out)->append(row);
                return 0;
            },
            &rows, &error);
        const QString message = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        sqlite3_close(db);
        if (code != SQLITE_OK)
            throw std::runtime_error(("test SQL failed: " + message).toStdString());
        return rows;
    }
    QString sqlValue(const QString &statement) const
    {
        const auto rows = sql(statement);
        return rows.isEmpty() ? QString() : rows.front().value(0);
    }

    QByteArray fileBytes() const
    {
        QFile file(dbFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_documents;
};
