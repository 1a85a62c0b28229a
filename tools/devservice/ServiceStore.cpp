/*
 * Stores the service's users, one-time email codes, chats and prompts in one SQLite database, with
 * the public methods running their queries under mutex_ through a Statement. A single-row counter
 * table supplies increasing sequence numbers. Adding, changing or deleting a chat or prompt bumps
 * the counter inside a transaction and stamps the row with the new value, so counter and row
 * commit or roll back together. Deleted chats and prompts stay as flagged rows, so the
 * ChangesSince methods can answer a client's mark with every row stamped after it, plus the
 * current counter as the next mark.
 */
#include "ServiceStore.h"

#include <sqlite3.h>

#include <charconv>
#include <functional>
#include <ctime>
#include <stdexcept>

// Owns one prepared statement and finalizes it on destruction; copying is deleted, so it is
// finalized once. Each failure in prepare, bind or step throws std::runtime_error with SQLite's
// message.
class ServiceStore::Statement {
public:
    Statement(sqlite3 *db, const char *sql)
        : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("SQL prepare failed: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const std::string &value)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the result of
        // localDateTime need not outlive the step.
        check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement &bindBlob(int index, const std::string &value)
    {
        check(sqlite3_bind_blob(stmt_, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement &bind(int index, std::int64_t value)
    {
        check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    // True while a row is available.
    bool step()
    {
        // Any code other than ROW or DONE becomes an exception, for example a UNIQUE violation or
        // a lock still held after the busy timeout.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw std::runtime_error(std::string("SQL step failed: ") + sqlite3_errmsg(db_));
    }
    void run()
    {
        // Steps until DONE, so an INSERT or UPDATE executes and any rows a query returns are
        // discarded.
        while (step()) {
        }
    }
    std::string text(int column) const
    {
        // Reads through the blob accessor, so salt and hash bytes, NULs included, come back
        // unchanged. A NULL column gives an empty string.
        const auto *data = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        return data ? std::string(static_cast<const char *>(data), static_cast<size_t>(size))
                    : std::string();
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    // Counts the rows changed by the connection's latest INSERT, UPDATE or DELETE, so it must be
    // read right after this statement's run.
    int changes() const { return sqlite3_changes(db_); }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw std::runtime_error(std::string("SQL bind failed: ") + sqlite3_errmsg(db_));
    }
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

namespace {

// Balance each new account starts with, whether it was created by email or by Apple ID.
constexpr std::int64_t startingTokens = 100000;

// A mark is the service's change counter as decimal text; anything else asks for everything.
std::optional<std::int64_t> parseMark(const std::string &mark)
{
    // At most 18 digits fit std::int64_t, so from_chars cannot overflow. For example, "42" gives
    // 42, while "42x" and "-1" give nullopt.
    if (mark.empty() || mark.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(mark.data(), mark.data() + mark.size(), value);
    if (ec != std::errc() || end != mark.data() + mark.size() || value < 0)
        return std::nullopt;
    return value;
}

std::string localDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    // Local time with no zone: year-month-day, a T, then hours, minutes and seconds.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

} // namespace

ServiceStore::ServiceStore(const std::string &path)
{
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // sqlite3_open_v2 can leave a handle even when it fails, so the message is read from that
        // handle before closing it; only a null handle means allocation failed.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open the database " + path + ": " + message);
    }
    // Waits up to 5000 ms for another connection's lock before a statement reports busy.
    sqlite3_busy_timeout(db_, 5000);
    // Each CREATE uses IF NOT EXISTS, so reopening keeps existing data. email and apple_id are
    // UNIQUE yet nullable, so many rows may leave either unset.
    exec("CREATE TABLE IF NOT EXISTS users ("
         " id TEXT PRIMARY KEY, email TEXT UNIQUE, apple_id TEXT UNIQUE, name TEXT NOT NULL,"
         " salt BLOB, hash BLOB, iterations INTEGER NOT NULL DEFAULT 0,"
         " app_key TEXT NOT NULL DEFAULT '', token_use_type TEXT NOT NULL DEFAULT '1',"
         " left_tokens INTEGER NOT NULL)");
    exec("CREATE TABLE IF NOT EXISTS email_codes ("
         " email TEXT NOT NULL, purpose TEXT NOT NULL, code TEXT NOT NULL,"
         " expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0,"
         " verified INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (email, purpose))");
    exec("CREATE TABLE IF NOT EXISTS chats ("
         " id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL,"
         " prompt_id TEXT NOT NULL, create_time TEXT NOT NULL, seq INTEGER NOT NULL,"
         " deleted INTEGER NOT NULL DEFAULT 0)");
    exec("CREATE TABLE IF NOT EXISTS prompts ("
         " id TEXT PRIMARY KEY, user_id TEXT NOT NULL, title TEXT NOT NULL, descr TEXT NOT NULL,"
         " content TEXT NOT NULL, community_id TEXT NOT NULL DEFAULT '',"
         " created_seq INTEGER NOT NULL, seq INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0)");
    // CHECK (id = 1) allows only one row. The INSERT OR IGNORE below seeds 0 on first open and
    // leaves an existing value alone.
    exec("CREATE TABLE IF NOT EXISTS counter (id INTEGER PRIMARY KEY CHECK (id = 1),"
         " value INTEGER NOT NULL)");
    exec("INSERT OR IGNORE INTO counter (id, value) VALUES (1, 0)");
    exec("CREATE INDEX IF NOT EXISTS chats_by_user ON chats (user_id, seq)");
    exec("CREATE INDEX IF NOT EXISTS prompts_by_user ON prompts (user_id, seq)");
}

ServiceStore::~ServiceStore()
{
    sqlite3_close(db_);
}

void ServiceStore::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("SQL failed: " + message);
    }
}

// A true result from work commits, and false rolls back and is returned; an exception rolls back
// and is rethrown. SQLite cannot nest BEGIN, so work must not call a method that opens its own
// transaction. No lock is taken here; callers hold mutex_.
bool ServiceStore::inTransaction(const std::function<bool()> &work)
{
    exec("BEGIN");
    try {
        const bool keep = work();
        exec(keep ? "COMMIT" : "ROLLBACK");
        return keep;
    } catch (...) {
        exec("ROLLBACK");
        throw;
    }
}

std::int64_t ServiceStore::sequence()
{
    Statement read(db_, "SELECT value FROM counter WHERE id = 1");
    read.step();
    return read.integer(0);
}

std::int64_t ServiceStore::nextSequence()
{
    // Callers run this inside inTransaction, so a rollback also undoes the increment. For example,
    // a counter of 7 becomes 8, and 8 is returned.
    Statement(db_, "UPDATE counter SET value = value + 1 WHERE id = 1").run();
    return sequence();
}

void ServiceStore::changedRows(const std::string &columns, const std::string &table,
                               const std::string &userId, std::optional<std::int64_t> since,
                               const std::function<void(Statement &)> &row)
{
    // Only fixed column and table names reach the SQL text; the values are bound.
    const std::string sql = "SELECT " + columns + " FROM " + table + " WHERE user_id = ?1"
        + (since ? " AND seq > ?2" : " AND deleted = 0") + " ORDER BY seq";
    Statement s(db_, sql.c_str());
    s.bind(1, userId);
    if (since)
        s.bind(2, *since);
    while (s.step())
        row(s);
}

std::optional<ServiceStore::User> ServiceStore::readUser(Statement &statement)
{
    // Steps once, so only the first matching row is read, in the column order of the users select.
    if (!statement.step())
        return std::nullopt;
    User user;
    user.id = statement.text(0);
    user.email = statement.text(1);
    user.name = statement.text(2);
    user.appKey = statement.text(3);
    user.tokenUseType = statement.text(4);
    user.leftTokens = statement.integer(5);
    return user;
}

// These column positions are the indices readUser reads. COALESCE turns the NULL email of an
// Apple-created user into an empty string.
#define NORVO_USER_COLUMNS "id, COALESCE(email, ''), name, app_key, token_use_type, left_tokens"

std::optional<ServiceStore::User> ServiceStore::userById(const std::string &id)
{
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT " NORVO_USER_COLUMNS " FROM users WHERE id = ?1");
    s.bind(1, id);
    return readUser(s);
}

std::optional<ServiceStore::User> ServiceStore::userByEmail(const std::string &email)
{
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT " NORVO_USER_COLUMNS " FROM users WHERE email = ?1");
    s.bind(1, email);
    return readUser(s);
}

std::optional<Secrets::PasswordHash> ServiceStore::passwordOf(const std::string &userId)
{
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT salt, hash, iterations FROM users WHERE id = ?1");
    s.bind(1, userId);
    if (!s.step())
        return std::nullopt;
    // An Apple-created user has no salt or hash, so this yields empty strings and 0 iterations,
    // which verifyPassword rejects.
    return Secrets::PasswordHash { s.text(0), s.text(1), static_cast<int>(s.integer(2)) };
}

std::string ServiceStore::createUser(const std::string &email, const std::string &name,
                                     const Secrets::PasswordHash &password)
{
    std::lock_guard lock(mutex_);
    const std::string id = Secrets::uuidV4();
    // A duplicate email violates UNIQUE and makes run throw.
    Statement s(db_, "INSERT INTO users (id, email, name, salt, hash, iterations, left_tokens)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    s.bind(1, id).bind(2, email).bind(3, name).bindBlob(4, password.salt).bindBlob(5, password.hash);
    s.bind(6, std::int64_t { password.iterations }).bind(7, startingTokens).run();
    return id;
}

std::string ServiceStore::userForAppleId(const std::string &appleUserId, const std::string &email)
{
    std::lock_guard lock(mutex_);
    Statement find(db_, "SELECT id FROM users WHERE apple_id = ?1");
    find.bind(1, appleUserId);
    // An Apple ID that already exists returns its user, so repeated sign-ins map to one account.
    if (find.step())
        return find.text(0);
    const std::string id = Secrets::uuidV4();
    // The email argument becomes the name, while the email column stays NULL, so userByEmail never
    // finds this account.
    Statement s(db_, "INSERT INTO users (id, apple_id, name, left_tokens) VALUES (?1, ?2, ?3, ?4)");
    s.bind(1, id).bind(2, appleUserId).bind(3, email).bind(4, startingTokens).run();
    return id;
}

void ServiceStore::setPassword(const std::string &userId, const Secrets::PasswordHash &password)
{
    std::lock_guard lock(mutex_);
    Statement s(db_, "UPDATE users SET salt = ?1, hash = ?2, iterations = ?3 WHERE id = ?4");
    s.bindBlob(1, password.salt).bindBlob(2, password.hash);
    s.bind(3, std::int64_t { password.iterations }).bind(4, userId).run();
}

void ServiceStore::setName(const std::string &userId, const std::string &name)
{
    std::lock_guard lock(mutex_);
    Statement(db_, "UPDATE users SET name = ?1 WHERE id = ?2").bind(1, name).bind(2, userId).run();
}

void ServiceStore::setAppKey(const std::string &userId, const std::string &appKey)
{
    std::lock_guard lock(mutex_);
    Statement(db_, "UPDATE users SET app_key = ?1 WHERE id = ?2").bind(1, appKey).bind(2, userId).run();
}

void ServiceStore::setTokenUseType(const std::string &userId, const std::string &tokenUseType)
{
    std::lock_guard lock(mutex_);
    Statement(db_, "UPDATE users SET token_use_type = ?1 WHERE id = ?2")
        .bind(1, tokenUseType)
        .bind(2, userId)
        .run();
}

void ServiceStore::spendTokens(const std::string &userId, std::int64_t tokens)
{
    std::lock_guard lock(mutex_);
    // Clamps at zero: 300 left minus 500 spent leaves 0.
    Statement(db_, "UPDATE users SET left_tokens = MAX(0, left_tokens - ?1) WHERE id = ?2")
        .bind(1, tokens)
        .bind(2, userId)
        .run();
}

void ServiceStore::deleteUser(const std::string &userId)
{
    std::lock_guard lock(mutex_);
    // Removes the user's chats, prompts and row together as hard deletes, leaving no flagged rows;
    // email_codes rows are not touched.
    inTransaction([&] {
        Statement(db_, "DELETE FROM chats WHERE user_id = ?1").bind(1, userId).run();
        Statement(db_, "DELETE FROM prompts WHERE user_id = ?1").bind(1, userId).run();
        Statement(db_, "DELETE FROM users WHERE id = ?1").bind(1, userId).run();
        return true;
    });
}

void ServiceStore::putCode(const std::string &email, const std::string &purpose,
                           const std::string &code, std::int64_t expiresAt)
{
    std::lock_guard lock(mutex_);
    // OR REPLACE on the (email, purpose) key drops any earlier code, so attempts and verified
    // return to their defaults of 0.
    Statement(db_, "INSERT OR REPLACE INTO email_codes (email, purpose, code, expires_at)"
                   " VALUES (?1, ?2, ?3, ?4)")
        .bind(1, email)
        .bind(2, purpose)
        .bind(3, code)
        .bind(4, expiresAt)
        .run();
}

ServiceStore::CodeCheck ServiceStore::checkCode(const std::string &email,
                                                const std::string &purpose,
                                                const std::string &code, std::int64_t now)
{
    constexpr std::int64_t maxAttempts = 5;
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT code, expires_at, attempts FROM email_codes"
                     " WHERE email = ?1 AND purpose = ?2");
    s.bind(1, email).bind(2, purpose);
    // No row, an expired code or five used attempts all read as missing; an expires_at equal to
    // now still counts as valid. After five wrong tries, even the right code reports missing until
    // putCode stores a new one.
    if (!s.step() || s.integer(1) < now || s.integer(2) >= maxAttempts)
        return CodeCheck::missing;
    if (s.text(0) != code) {
        Statement(db_, "UPDATE email_codes SET attempts = attempts + 1"
                       " WHERE email = ?1 AND purpose = ?2")
            .bind(1, email)
            .bind(2, purpose)
            .run();
        return CodeCheck::wrong;
    }
    // Acceptance only flags the row; takeVerified consumes it.
    Statement(db_, "UPDATE email_codes SET verified = 1 WHERE email = ?1 AND purpose = ?2")
        .bind(1, email)
        .bind(2, purpose)
        .run();
    return CodeCheck::accepted;
}

bool ServiceStore::takeVerified(const std::string &email, const std::string &purpose,
                                std::int64_t now)
{
    std::lock_guard lock(mutex_);
    // Deletes the code only if it was accepted and has not expired, so a second call returns false
    // and each verification works once.
    Statement s(db_, "DELETE FROM email_codes WHERE email = ?1 AND purpose = ?2"
                     " AND verified = 1 AND expires_at >= ?3");
    s.bind(1, email).bind(2, purpose).bind(3, now).run();
    return s.changes() > 0;
}

std::string ServiceStore::addChat(const std::string &userId, const std::string &name,
                                  const std::string &promptId)
{
    std::lock_guard lock(mutex_);
    const std::string id = Secrets::uuidV4();
    inTransaction([&] {
        // The fresh stamp makes the next chatChangesSince from an older mark report this chat.
        const std::int64_t seq = nextSequence();
        Statement(db_, "INSERT INTO chats (id, user_id, name, prompt_id, create_time, seq)"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
            .bind(1, id)
            .bind(2, userId)
            .bind(3, name)
            .bind(4, promptId)
            .bind(5, localDateTime())
            .bind(6, seq)
            .run();
        return true;
    });
    return id;
}

bool ServiceStore::deleteChat(const std::string &userId, const std::string &chatId)
{
    return markDeleted("UPDATE chats SET deleted = 1, seq = ?1 WHERE id = ?2 AND user_id = ?3 AND deleted = 0",
                       userId, chatId);
}

ServiceStore::Changes<ServiceStore::ChatChange>
ServiceStore::chatChangesSince(const std::string &userId, const std::string &mark)
{
    std::lock_guard lock(mutex_);
    Changes<ChatChange> changes;
    changedRows("id, name, prompt_id, create_time, deleted", "chats", userId, parseMark(mark),
                [&](Statement &s) {
                    // The deleted flag is reported inverted: a deleted chat gives "0" and a live
                    // one gives "1".
                    changes.items.push_back({ s.text(0), s.text(1), s.text(2), s.text(3),
                                              s.integer(4) ? "0" : "1" });
                });
    // The counter is shared with prompts, so the mark can exceed every returned stamp. For
    // example, mark "7", chats stamped 8 and 9, and a prompt at 10 return both chats and "10".
    changes.mark = std::to_string(sequence());
    return changes;
}

std::optional<std::string> ServiceStore::chatNameUsingPrompt(const std::string &userId,
                                                             const std::string &promptId)
{
    std::lock_guard lock(mutex_);
    // The lowest-stamped live chat is the one chosen.
    Statement s(db_, "SELECT name FROM chats WHERE user_id = ?1 AND prompt_id = ?2"
                     " AND deleted = 0 ORDER BY seq LIMIT 1");
    s.bind(1, userId).bind(2, promptId);
    if (!s.step())
        return std::nullopt;
    return s.text(0);
}

std::string ServiceStore::addPrompt(const std::string &userId, const std::string &title,
                                    const std::string &desc, const std::string &content,
                                    const std::string &communityId)
{
    std::lock_guard lock(mutex_);
    const std::string id = Secrets::uuidV4();
    inTransaction([&] {
        const std::int64_t seq = nextSequence();
        // created_seq and seq take the same stamp. Later changes raise only seq, which lets
        // promptChangesSince tell a new prompt from a changed one.
        Statement(db_, "INSERT INTO prompts (id, user_id, title, descr, content, community_id,"
                       " created_seq, seq) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)")
            .bind(1, id)
            .bind(2, userId)
            .bind(3, title)
            .bind(4, desc)
            .bind(5, content)
            .bind(6, communityId)
            .bind(7, seq)
            .run();
        return true;
    });
    return id;
}

bool ServiceStore::changePrompt(const std::string &userId, const std::string &promptId,
                                const std::string &title, const std::string &desc,
                                const std::string &content)
{
    std::lock_guard lock(mutex_);
    return inTransaction([&] {
        const std::int64_t seq = nextSequence();
        // A missing, foreign or deleted prompt matches nothing; returning false then also rolls
        // back the counter bump.
        Statement s(db_, "UPDATE prompts SET title = ?1, descr = ?2, content = ?3, seq = ?4"
                         " WHERE id = ?5 AND user_id = ?6 AND deleted = 0");
        s.bind(1, title).bind(2, desc).bind(3, content).bind(4, seq).bind(5, promptId);
        s.bind(6, userId).run();
        return s.changes() > 0;
    });
}

bool ServiceStore::deletePrompt(const std::string &userId, const std::string &promptId)
{
    return markDeleted("UPDATE prompts SET deleted = 1, seq = ?1 WHERE id = ?2 AND user_id = ?3 AND deleted = 0",
                       userId, promptId);
}

// Deletions stay as rows with a new sequence number, so the next synchronisation reports them.
bool ServiceStore::markDeleted(const char *updateSql, const std::string &userId, const std::string &id)
{
    std::lock_guard lock(mutex_);
    // deleteChat and deletePrompt reach this without locking, so the lock is taken here. updateSql
    // binds the stamp as ?1, the id as ?2 and the user as ?3. No changed row rolls the counter
    // back and returns false.
    return inTransaction([&] {
        const std::int64_t seq = nextSequence();
        Statement s(db_, updateSql);
        s.bind(1, seq).bind(2, id).bind(3, userId).run();
        return s.changes() > 0;
    });
}

bool ServiceStore::hasPrompt(const std::string &userId, const std::string &promptId)
{
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT 1 FROM prompts WHERE id = ?1 AND user_id = ?2 AND deleted = 0");
    s.bind(1, promptId).bind(2, userId);
    return s.step();
}

std::optional<ServiceStore::Prompt> ServiceStore::prompt(const std::string &userId,
                                                         const std::string &promptId)
{
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, title, descr, content FROM prompts"
                     " WHERE id = ?1 AND user_id = ?2 AND deleted = 0");
    s.bind(1, promptId).bind(2, userId);
    if (!s.step())
        return std::nullopt;
    // The last two fields are the constants "1" and "1", as promptChangesSince reports for a live
    // prompt new to the client.
    return Prompt { s.text(0), s.text(1), s.text(2), s.text(3), "1", "1" };
}

ServiceStore::Changes<ServiceStore::Prompt>
ServiceStore::promptChangesSince(const std::string &userId, const std::string &mark)
{
    std::lock_guard lock(mutex_);
    const auto since = parseMark(mark);
    Changes<Prompt> changes;
    changedRows("id, title, descr, content, created_seq, deleted", "prompts", userId, since,
                [&](Statement &s) {
                    // With mark 10: a deleted row gives "0", a live row created at 8 and changed
                    // at 12 gives "2", and one created at 11 gives "1". Without a mark, every row
                    // is live and gives "1".
                    std::string type = "1";
                    if (s.integer(5))
                        type = "0";
                    else if (since && s.integer(4) <= *since)
                        type = "2"; // known to the client already: a change
                    changes.items.push_back({ s.text(0), s.text(1), s.text(2), s.text(3), "1", type });
                });
    changes.mark = std::to_string(sequence());
    return changes;
}

std::set<std::string> ServiceStore::installedCommunityPrompts(const std::string &userId)
{
    std::lock_guard lock(mutex_);
    std::set<std::string> ids;
    // An empty community_id means the user wrote the prompt. The set merges a community prompt
    // installed more than once.
    Statement s(db_, "SELECT community_id FROM prompts WHERE user_id = ?1 AND deleted = 0"
                     " AND community_id <> ''");
    s.bind(1, userId);
    while (s.step())
        ids.insert(s.text(0));
    return ids;
}

std::int64_t ServiceStore::communityInstallCount(const std::string &communityId)
{
    std::lock_guard lock(mutex_);
    // Counts rows of all users, deleted ones included. COUNT(*) always yields a row, so the step
    // needs no check.
    Statement s(db_, "SELECT COUNT(*) FROM prompts WHERE community_id = ?1");
    s.bind(1, communityId);
    s.step();
    return s.integer(0);
}
