#pragma once

#include "SearchRowReader.h"
#include "SearchTerms.h"

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SqliteConnection;

// Which messages a search looks at.
enum class SearchKinds { both, questions, replies };

struct SearchFilter {
    QString userId;  // only chats of this user (a signed-out search finds nothing)
    QString chatId;  // only this chat; empty: every chat of the user
    SearchKinds kinds = SearchKinds::both;
    int limit = 100; // the newest hits
};

// One message that holds every term.
struct SearchHit {
    qint64 rowId = 0; // the message's row in "chat_detail"
    QString msgId;
    QString chatId;
    QString chatName;
    bool isReply = false;
    QString text;
};

// The full-text index of every stored message's text, in its own file beside the database
// ("norvo2-search.db" beside "norvo2.db"), attached to the database's connection as "search". The
// database file itself is never changed: the triggers that note the messages as they are stored and
// deleted are temporary ones of the connection, and they never touch the index file, so the index
// can never fail a message's write. The notes reach the index in `catchUp`, after the write: at
// the next turn of the event loop for a stored message, and before any search.
//
// The index is derived data. A missing, unreadable or foreign file, or one that has not seen the
// newest messages, is thrown away and rebuilt from the messages, a batch at a time
// (`rebuildStep`), while a `SearchRowReader` reads the messages and splits their texts ahead of it
// on a thread of its own; meanwhile searches find what is indexed so far. When the file cannot be used at
// all the index is unavailable and the rest of the program goes on without it.
//
// Every chat's messages stay indexed as long as they are stored; a search joins the chat list, so
// messages of another user's chat, or of a chat that was removed, are never found.
class SearchIndex {
public:
    enum class Status { unavailable, building, ready };
    static constexpr int formatVersion = 3;
    // Stored messages noted before `catchUpSoon` carries them into the index at once, without
    // waiting for the event loop: a long run of stores then pays the index's commit once per batch.
    static constexpr int catchUpBatch = 100;

    // `rebuildStarted` runs whenever a rebuild begins, or the merging after one is left to do (so
    // that someone paces their steps).
    explicit SearchIndex(std::function<void()> rebuildStarted = {});

    // "<name>-search.db" beside the database file "<name>.db".
    static QString filePathBeside(const QString &databasePath);

    // Attaches the index file to the freshly opened database connection; starts a rebuild when
    // the file is missing, damaged or behind. Never throws: a file that cannot be used at all
    // leaves the index unavailable.
    void attach(SqliteConnection &connection, const QString &databasePath);
    // Lets go of the connection before it closes, after indexing what it has noted; the index is
    // unavailable until the next attach.
    void detach();

    Status status() const { return m_status; }
    // How far a rebuild has come, 0 to 1 (1 when ready).
    double progress() const;

    // Indexes up to `rows` more messages of a running rebuild. True while more remain.
    bool rebuildStep(int rows);
    // After a rebuild: merges up to about `pages` pages of the pieces the rebuild wrote (searches
    // look through each piece). True while more remain; afterwards the index merges as it grows.
    bool tidyStep(int pages);
    // Throws the index away and starts building it afresh.
    void rebuild();

    // The newest messages of the filter's scope that hold every term, newest first. A damaged
    // index is thrown away and rebuilt (the search then finds nothing yet). Throws DatabaseError
    // only for a failure of the message database itself.
    std::vector<SearchHit> search(const SearchTerms &terms, const SearchFilter &filter);

    // Carries the messages stored and deleted since the last call into the index. Never throws:
    // an index that cannot take them is rebuilt (or, when that fails too, becomes unavailable).
    // Does nothing inside a running transaction.
    void catchUp();
    // The same at the next turn of the event loop, or at once when `catchUpBatch` writes wait.
    // A search catches up first, so it always finds what was stored before it.
    void catchUpSoon();

    // Indexes the stored message of row `rowId` through `connection`, another connection than
    // the index's own (a thread that stores a large message), which attaches the index file at
    // `indexPath` for it. Throws DatabaseError.
    static void indexStoredMessage(SqliteConnection &connection, const QString &indexPath, qint64 rowId);

    // The bare index look-up of an FTS5 expression: the newest matching rows. For comparisons.
    std::vector<qint64> matchRowIds(const QString &expression, int limit);

private:
    static void attachFile(SqliteConnection &connection, const QString &path);
    void openFile();
    void createSchema();
    void installTriggers();
    void dropTriggers();
    void discardFile();
    void startRebuild();
    void readState();
    qint64 newestMessageId();
    void becomeUnavailable(const QString &why);
    void rebuildAfter(const QString &why);
    void applyPending();
    // Indexes up to `rows` (every one when 0) of the rows the reader has read.
    void indexReadRows(int rows);
    void stopReading();
    std::vector<SearchHit> runSearch(const SearchTerms &terms, const SearchFilter &filter);

    std::function<void()> m_rebuildStarted;
    SqliteConnection *m_connection = nullptr;
    QString m_path;
    Status m_status = Status::unavailable;
    qint64 m_builtThrough = 0;
    qint64 m_target = 0;
    std::unique_ptr<SearchRowReader> m_reader; // while rebuilding
    std::optional<SearchTokenLists> m_chunk;    // the chunk being indexed, and how far
    std::size_t m_chunkPosition = 0;
    bool m_takesTokenLists = false; // the tokenizer's switch (`SearchTokenizer`)
    bool m_mergesPaused = false; // from a rebuild's start until `tidyStep` has merged its pieces
    int m_writesWaiting = 0;
    QTimer m_catchUpTimer;
};
