// Benchmarks of the local database, each against its floor in the same run:
//  - a chat-list merge of 10,000 new chats, against inserting the same rows with plain prepared
//    statements in one SQLite transaction;
//  - opening the newest page of a chat of 100,000 messages, against a chat of 20.

#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "database/ChatConversationProvider.h"
#include "database/ChatDBManager.h"
#include "database/MessageProvider.h"
#include "database/PromptProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

// The row count `syncChatList2Db` must return; a different count is reported, but the timing still
// stands.
constexpr int chatCount = 10000;
constexpr int rounds = 5;

// A fresh documents folder and database object; the file is made at the first statement.
std::unique_ptr<QTemporaryDir> freshDatabase()
{
    auto dir = std::make_unique<QTemporaryDir>();
    // The database is found through this variable, and initCache runs again so the database object
    // opens a file in the new folder; the folder is deleted with the returned owner, which must
    // outlive its use.
    qputenv("NORVO_DOCUMENTS_DIR", dir->path().toUtf8());
    CacheManager::instance().initCache(dir->filePath("preferences.ini"));
    LoginManager::instance().saveUserId("bench-user");
    return dir;
}

SyncChatListModel newChats()
{
    SyncChatListModel model;
    model.timestamp = "mark";
    // Odd chats point at one of the 20 prompts from storePrompts, even ones at none; the time runs
    // through minutes and seconds, e.g. i = 3725 gives 10:02:05, so it repeats every 3,600 chats.
    for (int i = 0; i < chatCount; ++i) {
        model.chatList.append(ChatInfoModel{QString("chat-%1").arg(i), QString("Chat number %1").arg(i),
                                            i % 2 ? QString("prompt-%1").arg(i % 20) : QString(""),
                                            QString("2023-05-01 10:%1:%2").arg(i / 60 % 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')),
                                            "1"});
    }
    return model;
}

void storePrompts()
{
    PromptInfoModel prompts;
    prompts.timestamp = "p";
    for (int i = 0; i < 20; ++i)
        prompts.promptList.append(PromptInfo{QString("prompt-%1").arg(i), "Title", QString("Description %1").arg(i),
                                             "1", "Content", "1", ""});
    // Stored before the merge's clock starts, so the prompts the chats name exist and their cost
    // stays out of the figure.
    PromptProvider().syncPromptList2Db(prompts);
}

double mergeSeconds(const SyncChatListModel &model)
{
    // A new file each round, so all 10,000 chats are new to the merge.
    const auto dir = freshDatabase();
    storePrompts();
    QElapsedTimer timer;
    timer.start();
    const auto rows = ChatConversationProvider().syncChatList2Db(model);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (rows.size() != std::size_t(chatCount))
        std::fprintf(stderr, "merge returned %zu rows\n", rows.size());
    return seconds;
}

void check(int code, sqlite3 *db)
{
    // SQLITE_DONE and SQLITE_ROW are step results, not failures; any other code ends the program
    // with status 1.
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The same rows with one prepared INSERT in one transaction, into a file with the same schema.
double plainInsertSeconds(const SyncChatListModel &model)
{
    const auto dir = freshDatabase();
    // The program's own code makes the table, so the floor writes into the same schema and indexes
    // as the merge.
    ChatConversationProvider().getTimestamp(); // creates the file and its schema
    const QString path = CacheManager::instance().db()->filePath();
    CacheManager::instance().initCache(dir->filePath("preferences.ini")); // let go of the file
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    QElapsedTimer timer;
    // The clock covers the transaction, the prepare and the commit, as the merge's covers its
    // whole call.
    timer.start();
    check(sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO chat_conversation (chat_id, chat_name, prompt_id, user_id, last_short_msg, "
                             "createTime) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                             -1, &insert, nullptr),
          db);
    const QByteArray user = "bench-user";
    for (const ChatInfoModel &chat : model.chatList) {
        const QByteArray values[] = {chat.chatId.toUtf8(), chat.chatName.toUtf8(), chat.promptId.toUtf8(), user,
                                     QByteArray(""), chat.createTime.toUtf8()};
        for (int i = 0; i < 6; ++i)
            sqlite3_bind_text(insert, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
        check(sqlite3_step(insert), db);
        // Resetting lets the one statement run again; the next pass's bindings replace these.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT TRANSACTION", nullptr, nullptr, nullptr), db);
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return seconds;
}

// The lowest time of the rounds is taken, as slower rounds only add delay from outside the code.
double best(std::vector<double> values)
{
    return *std::min_element(values.begin(), values.end());
}

double pageSeconds(const QString &chatId, int repetitions)
{
    MessageProvider store(chatId);
    QElapsedTimer timer;
    timer.start();
    std::size_t shown = 0;
    for (int i = 0; i < repetitions; ++i)
        shown += MessageProvider::messagesOf(store.latestMessage()).size();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (shown != std::size_t(repetitions) * 20)
        std::fprintf(stderr, "pages held %zu messages\n", shown);
    return seconds / repetitions;
}

ChatMessage message(int i)
{
    ChatMessage record;
    // Authors alternate by parity, and times are one millisecond apart, so message order follows
    // i.
    record.author.id = i % 2 ? "444" : "111";
    record.author.firstName = "A";
    record.createdAt = 1700000000000 + i;
    record.id = QString("message-%1").arg(i);
    record.text = QString("Message %1: a sentence of ordinary length in a long conversation.").arg(i);
    return record;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);

    const SyncChatListModel model = newChats();
    std::vector<double> merges, plains;
    // Plain insert and merge take turns within a round, so outside load falls on both alike.
    for (int round = 0; round < rounds; ++round) {
        plains.push_back(plainInsertSeconds(model));
        merges.push_back(mergeSeconds(model));
    }
    std::fprintf(stderr, "merge %.1f ms, plain insert %.1f ms\n", best(merges) * 1e3, best(plains) * 1e3);
    std::printf("bench chat-merge-10k-vs-plain-insert: %.2f (goal <= 3.0)\n", best(merges) / best(plains));
    // Flushed before a possible early return, so the first figure is out before the long message
    // build.
    std::fflush(stdout);
    if (qEnvironmentVariable("NORVO_BENCH_ONLY") == "merge") // for profiling the merge alone
        return 0;

    const auto dir = freshDatabase();
    ChatDBManager &db = *CacheManager::instance().db();
    // One transaction for all 100,020 inserts keeps the setup from committing row by row.
    db.transaction([] {
        MessageProvider big("big");
        MessageProvider small("small");
        for (int i = 0; i < 100000; ++i) {
            big.insertMessage(message(i), {});
            // i = 0, 5000, ..., 95000 gives the small chat 20 messages interleaved with the big
            // chat's rows.
            if (i % 5000 == 0) // 20 messages, spread over the same file
                small.insertMessage(message(i), {});
        }
    });
    std::vector<double> bigPages, smallPages;
    for (int round = 0; round < rounds; ++round) {
        smallPages.push_back(pageSeconds("small", 500));
        bigPages.push_back(pageSeconds("big", 500));
    }
    std::fprintf(stderr, "page of 100k %.3f ms, page of 20 %.3f ms\n", best(bigPages) * 1e3, best(smallPages) * 1e3);
    // A ratio near 1 means the newest page costs the same however long the chat is.
    std::printf("bench newest-page-100k-vs-20-messages: %.2f (goal <= 1.5)\n", best(bigPages) / best(smallPages));
    return 0;
}
