#pragma once

#include <QString>
#include <optional>

// Why the database file that is there cannot be used. Found before the file is opened for
// writing, so that a file of the user's that this build cannot read is never changed.
struct DatabaseFileProblem {
    enum class Kind {
        folder, // a folder has the file's name
        notADatabase, // not an SQLite database, or damaged (cut short, scrambled)
        newerVersion, // written by a newer version: `detail` is its schema version
        missingTable, // a table of the schema is gone: `detail` is its name
        cannotOpen, // the file cannot be read at all: `detail` is the system's reason
    };
    Kind kind;
    QString path;
    QString detail;

    // One line in English for standard error and the log.
    QString describe() const;

    // The problem of the file at `path`, or none when the file can be used (or does not exist
    // yet, and will be created). Reads the file only; never writes it or anything beside it.
    static std::optional<DatabaseFileProblem> of(const QString &path);
};
