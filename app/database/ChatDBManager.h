#pragma once

#include "ChatTables.h"
#include "DatabaseFileProblem.h"
#include "SearchIndex.h"
#include "SearchIndexBuilder.h"
#include "SqliteConnection.h"
#include "TableHandle.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// A "chat_detail" row as stored, its times in their stored text: for copying rows out unchanged
// (an export), where reading each time into a QDateTime would be wasted work.
struct StoredMessageRow {
    qint64 id = 0;
    std::optional<QString> msg;
    std::optional<QString> msgId;
    std::optional<QString> msgType;
    std::optional<QString> ext;
    std::optional<QString> createTime;
    std::optional<QString> updateTime;
};

// The local database "norvo2.db": one per process, kept by CacheManager as `db`.
//
// Constructing it touches no file. The first statement opens the file (creating it, and the
// documents folder, when missing), creates the schema on a new file and checks its version; a
// file that cannot be used (DatabaseFileProblem: not a database, cut short, of a newer schema
// version, lacking a table, a folder) is never written: every statement then fails with a
// DatabaseError that says why, and the next statement tries again. Only keepAside() moves it.
//
// All work runs synchronously on the calling (UI) thread through one connection, in the order it
// is issued. Every operation throws DatabaseError on failure.
class ChatDBManager {
public:
    static constexpr int schemaVersion = 1;
    static constexpr qint64 pageSize = 20;

    // Opens `filePath` at the first statement; when empty, "norvo2.db" in the documents folder.
    explicit ChatDBManager(QString filePath = {});
    ~ChatDBManager();
    ChatDBManager(const ChatDBManager &) = delete;
    ChatDBManager &operator=(const ChatDBManager &) = delete;

    // The documents folder: NORVO_DOCUMENTS_DIR when set, else the platform's documents folder.
    // Created when it does not exist. Throws DatabaseError when it cannot be determined or made.
    static QString documentsFolder();
    // "norvo2.db" in the documents folder.
    static QString defaultFilePath();

    // The table handles.
    const ChatConversationTable &chatConversation() const { return m_chatConversation; }
    const ChatDetailTable &chatDetail() const { return m_chatDetail; }
    const ChatTimestampTable &chatTimestamp() const { return m_chatTimestamp; }
    const PromptListTable &promptList() const { return m_promptList; }

    // SELECT * FROM chat_detail WHERE uuid = ?1 ORDER BY id DESC LIMIT ?2 (?2 = 20).
    std::vector<ChatDetailData> messagesWithUuid(const QString &uuid);
    // SELECT * FROM chat_detail WHERE uuid = ?1 AND id < ?2 ORDER BY id DESC LIMIT ?3 (?3 = 20).
    std::vector<ChatDetailData> messagesMoreWithUuid(const QString &uuid, qint64 id);
    // The chat's messages with a row id above `afterId`, oldest first, at most `limit` of them:
    // a whole chat is read in chunks (an export), in the order it was stored.
    std::vector<StoredMessageRow> messagesAfter(const QString &uuid, qint64 afterId, qint64 limit);
    // How many messages the chat has.
    qint64 messageCount(const QString &uuid);
    // UPDATE chat_conversation SET last_short_msg = ?1, updateTime = ?2 WHERE chat_id = ?3.
    // Returns the number of rows changed.
    int insertOrUpdateShortMsg(const QString &lastShortMsg, const QDateTime &updateTime, const QString &chatId);
    // UPDATE chat_conversation SET max_tokens = ?1 WHERE chat_id = ?2. Returns the rows changed.
    int saveMaxTokens(qint64 maxTokens, const QString &chatId);

    // Runs `body` in a transaction (on a savepoint when one is already running). An exception
    // from `body` rolls everything of it back and is passed on.
    void transaction(const std::function<void()> &body);

    // The full-text index of the messages, checked when the file opens (which this opens).
    SearchIndex &searchIndex()
    {
        connection();
        return m_searchIndex;
    }
    // Paces the index's rebuilds; tells of their progress.
    SearchIndexBuilder &searchIndexBuilder() { return m_searchIndexBuilder; }

    // The open connection; opens the file on first use.
    SqliteConnection &connection();
    bool isOpen() const { return m_connection != nullptr; }
    // Closes the connection (outside a transaction), so that the next statement opens the file
    // afresh: a file that SQLite opened read-only stays read-only for its connection even when
    // its folder or disk can be written again.
    void closeConnection();

    // Why the file cannot be used, or none (also none once it is open). Reads the file only.
    std::optional<DatabaseFileProblem> fileProblem();
    // Renames the unusable file (and the journal beside it) to "<name>.unusable-<date>-<time>" in
    // its folder, so that the next statement starts a new database. Returns the new path.
    // Throws DatabaseError when the file is in use or cannot be renamed.
    QString keepAside();
    // The file in use (empty before the first statement when it comes from the documents folder).
    QString filePath() const { return m_filePath; }

private:
    void open();
    QString pathToOpen() const;

    QString m_filePath;
    std::unique_ptr<SqliteConnection> m_connection;
    ChatConversationTable m_chatConversation;
    ChatDetailTable m_chatDetail;
    ChatTimestampTable m_chatTimestamp;
    PromptListTable m_promptList;
    SearchIndex m_searchIndex;
    SearchIndexBuilder m_searchIndexBuilder;
};
