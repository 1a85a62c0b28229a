#pragma once

#include <QString>
#include <atomic>
#include <optional>
#include <thread>

// Builds a whole search index file from the messages on a thread of its own, into a fresh file
// beside the index ("norvo2-search.db-building"), which replaces the index only once it is
// complete (`moveTo`). The file is written in one transaction without a journal, disk syncs or
// lock changes: it is nobody else's until it is moved, and a build that fails or is stopped just
// leaves it to be removed. A `SearchRowReader` reads the messages and splits their texts ahead of
// it on a second thread, so this thread is left FTS5's own work.
class SearchIndexFileBuild {
public:
    // Starts indexing the rows with ids up to `through` of the database file at `databasePath`
    // into `filePathFor(indexPath)`, replacing a file left there.
    SearchIndexFileBuild(const QString &databasePath, const QString &indexPath, qint64 through);
    // Stops the build, waits for its thread, and removes its file unless it was moved.
    ~SearchIndexFileBuild();
    SearchIndexFileBuild(const SearchIndexFileBuild &) = delete;
    SearchIndexFileBuild &operator=(const SearchIndexFileBuild &) = delete;

    static QString filePathFor(const QString &indexPath);

    // The newest message it indexes.
    qint64 target() const { return m_target; }
    // How far it has come, 0 to 1.
    double progress() const;
    bool isFinished() const { return m_finished.load(); }
    // Waits until the build is finished.
    void wait();
    // After it finished: why it failed, if it did.
    std::optional<QString> failure() const;
    // After it finished without failing: puts the file at `indexPath` in place of the file there.
    // Throws DatabaseError.
    void moveTo(const QString &indexPath);

private:
    void build(const QString &databasePath, qint64 through);
    // False when a file is there and stays.
    bool removeFile() const;

    const QString m_filePath;
    const qint64 m_target;
    std::atomic<qint64> m_builtThrough{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::optional<QString> m_failure; // written by the thread before it finishes
    bool m_moved = false;
    std::thread m_thread;
};
