#pragma once

#include "SearchIndexFileBuild.h"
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
// newest messages, is rebuilt from the messages into a file of its own on another thread
// (`SearchIndexFileBuild`), which then takes the index's place; meanwhile searches find nothing and
// the notes wait. A build that fails never replaces an index that was good. When the file cannot
// be used at all the index is unavailable and the rest of the program goes on without it.
//
// Every chat's messages stay indexed as long as they are stored; a search joins the chat list, so
// messages of another user's chat, or of a chat that was removed, are never found.
//
// A good index found when the connection opens is checked, then let go of until something needs
// it (a search, a stored or deleted message to carry in, a rebuild): most runs search nothing,
// and the attached file holds a page cache and the index's schema for as long as it is attached.
class SearchIndex {
public:
    enum class Status { unavailable, building, ready };
    static constexpr int formatVersion = 4;
    // Stored messages noted before `catchUpSoon` carries them into the index at once, without
    // waiting for the event loop: a long run of stores then pays the index's commit once per batch.
    static constexpr int catchUpBatch = 100;

    // `rebuildStarted` runs whenever a rebuild begins, or the merging after one is left to do (so
    // that someone watches the build and paces the merging); without it a rebuild is waited for.
    explicit SearchIndex(std::function<void()> rebuildStarted = {});
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    // "<name>-search.db" beside the database file "<name>.db".
    static QString filePathBeside(const QString &databasePath);
    // The layout of an index file, of `formatVersion`, attached as "search".
    static QString schemaSql();

    // Attaches the index file to the freshly opened database connection; starts a rebuild when
    // the file is missing, damaged or behind. Never throws: a file that cannot be used at all
    // leaves the index unavailable.
    void attach(SqliteConnection &connection, const QString &databasePath);
    // Lets go of the connection before it closes, after indexing what it has noted; a running
    // rebuild is stopped and its file removed. The index is unavailable until the next attach.
    void detach();

    Status status() const { return m_status; }
    // How far a rebuild has come, 0 to 1 (1 when ready).
    double progress() const;

    // Looks at a running rebuild: once its thread is done, puts the new index in place and
    // carries the messages stored and deleted meanwhile into it. True while it is still building.
    bool pollBuild();
    // After a rebuild: merges up to about `pages` pages of the pieces the rebuild wrote (searches
    // look through each piece). True while more remain; afterwards the index merges as it grows.
    bool tidyStep(int pages);
    // Builds the index afresh; the index of now stays in place should that fail.
    void rebuild();

    // The newest messages of the filter's scope that hold every term, newest first. A damaged
    // index is thrown away and rebuilt (the search then finds nothing yet). Throws DatabaseError
    // only for a failure of the message database itself.
    std::vector<SearchHit> search(const SearchTerms &terms, const SearchFilter &filter);

    // Carries the messages stored and deleted since the last call into the index. Never throws:
    // an index that cannot take them is rebuilt (or, when that fails too, becomes unavailable).
    // Does nothing inside a running transaction, nor during a rebuild.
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
    // Lets go of the checked, ready index file until `wake` (see the class's comment).
    void rest();
    // Attaches the resting file again; true when it is attached. A file that cannot be attached
    // any longer is rebuilt.
    bool wake();
    void installTriggers();
    void dropTriggers();
    void detachFile();
    void discardFile();
    // Starts building a new index; `keepCurrent`: the attached index is good and comes back
    // should the build fail.
    void startBuild(bool keepCurrent);
    // The index of a database without messages, in place at once.
    void createEmpty();
    void finishBuild();
    void buildFailed(const QString &why);
    // Carries what was stored and deleted since the build read the messages up to `buildTarget`.
    void catchUpAfterBuild(qint64 buildTarget);
    bool indexHolds(qint64 rowId, const QString &text);
    void readState();
    qint64 newestMessageId();
    void becomeUnavailable(const QString &why);
    void rebuildAfter(const QString &why);
    bool hasPending();
    void applyPending();
    std::vector<SearchHit> runSearch(const SearchTerms &terms, const SearchFilter &filter);

    std::function<void()> m_rebuildStarted;
    SqliteConnection *m_connection = nullptr;
    QString m_path;
    Status m_status = Status::unavailable;
    std::unique_ptr<SearchIndexFileBuild> m_build; // while rebuilding
    bool m_keepsIndex = false; // the index before the build waits, detached, should the build fail
    bool m_mergesPaused = false; // from a rebuild's end until `tidyStep` has merged its pieces
    bool m_resting = false; // ready, but detached until something needs the file
    int m_writesWaiting = 0;
    QTimer m_catchUpTimer;
};
