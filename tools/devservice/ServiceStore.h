#pragma once

#include "Secrets.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

// The service's accounts, e-mail codes, chats and prompts in its own SQLite file. One connection,
// guarded by a mutex, since the HTTP server answers on a pool of threads. Every statement binds
// its values as parameters. Failures throw std::runtime_error.
class ServiceStore {
public:
    struct User {
        std::string id; // also the session token
        std::string email;
        std::string name;
        std::string appKey;
        std::string tokenUseType;
        std::int64_t leftTokens = 0;
    };

    struct ChatChange {
        std::string chatId;
        std::string chatName;
        std::string promptId;
        std::string createTime;
        std::string type; // "1" created or changed, "0" deleted
    };

    struct Prompt {
        std::string promptId;
        std::string title;
        std::string desc;
        std::string content;
        std::string num;
        std::string type; // in changes: "1" created, "2" changed, "0" deleted
    };

    template <typename T>
    struct Changes {
        std::vector<T> items;
        std::string mark;
    };

    enum class CodeCheck { accepted, wrong, missing };

    explicit ServiceStore(const std::string &path);
    ~ServiceStore();
    ServiceStore(const ServiceStore &) = delete;
    ServiceStore &operator=(const ServiceStore &) = delete;

    // Accounts
    std::optional<User> userById(const std::string &id);
    std::optional<User> userByEmail(const std::string &email);
    std::optional<Secrets::PasswordHash> passwordOf(const std::string &userId);
    std::string createUser(const std::string &email, const std::string &name,
                           const Secrets::PasswordHash &password);
    // The account of a platform sign-in, made on its first use.
    std::string userForAppleId(const std::string &appleUserId, const std::string &email);
    void setPassword(const std::string &userId, const Secrets::PasswordHash &password);
    void setName(const std::string &userId, const std::string &name);
    void setAppKey(const std::string &userId, const std::string &appKey);
    void setTokenUseType(const std::string &userId, const std::string &tokenUseType);
    void spendTokens(const std::string &userId, std::int64_t tokens);
    void deleteUser(const std::string &userId);

    // E-mail codes, one per address and purpose ("register", "reset").
    void putCode(const std::string &email, const std::string &purpose, const std::string &code,
                 std::int64_t expiresAt);
    CodeCheck checkCode(const std::string &email, const std::string &purpose,
                        const std::string &code, std::int64_t now);
    // True once when the address passed its check for this purpose; the proof is used up.
    bool takeVerified(const std::string &email, const std::string &purpose, std::int64_t now);

    // Chats
    std::string addChat(const std::string &userId, const std::string &name,
                        const std::string &promptId);
    bool deleteChat(const std::string &userId, const std::string &chatId);
    Changes<ChatChange> chatChangesSince(const std::string &userId, const std::string &mark);
    std::optional<std::string> chatNameUsingPrompt(const std::string &userId,
                                                   const std::string &promptId);

    // Prompts
    std::string addPrompt(const std::string &userId, const std::string &title,
                          const std::string &desc, const std::string &content,
                          const std::string &communityId = {});
    bool changePrompt(const std::string &userId, const std::string &promptId,
                      const std::string &title, const std::string &desc,
                      const std::string &content);
    bool deletePrompt(const std::string &userId, const std::string &promptId);
    bool hasPrompt(const std::string &userId, const std::string &promptId);
    std::optional<Prompt> prompt(const std::string &userId, const std::string &promptId);
    Changes<Prompt> promptChangesSince(const std::string &userId, const std::string &mark);
    std::set<std::string> installedCommunityPrompts(const std::string &userId);
    std::int64_t communityInstallCount(const std::string &communityId);

private:
    class Statement;
    void exec(const char *sql);
    // Runs `work` in one transaction: kept when it returns true, rolled back when it returns false
    // or throws. The caller holds the mutex.
    bool inTransaction(const std::function<bool()> &work);
    // The change counter: every change takes the next value, and a mark is its value as text.
    std::int64_t sequence();
    std::int64_t nextSequence();
    // Hands each row of the owner's table changed after `since` to `row`, oldest change first;
    // without a mark, every row that is not deleted.
    void changedRows(const std::string &columns, const std::string &table, const std::string &userId,
                     std::optional<std::int64_t> since, const std::function<void(Statement &)> &row);
    // Runs one of the fixed soft-delete statements (?1 sequence, ?2 id, ?3 owner) in a transaction.
    bool markDeleted(const char *updateSql, const std::string &userId, const std::string &id);
    std::optional<User> readUser(Statement &statement);

    std::mutex mutex_;
    sqlite3 *db_ = nullptr;
};
