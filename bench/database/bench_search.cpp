// Benchmarks of the message search, each against its floor in the same run:
//  - a search over 1,000,000 messages as the search screen runs it (look-up, chat and user
//    filter, grouping by chat, snippets of the first screen of results), against the bare FTS5
//    MATCH query on the same index;
//  - storing 10,000 messages one by one, as a chat stores them (each its own commit, without
//    disk syncs), with the index kept current, against storing them without the index;
//  - rebuilding the whole index of 1,000,000 messages as the program does (on threads of its own
//    while the event loop waits, until the new index is in place), against reading the same rows.
// NORVO_BENCH_SEARCH_MESSAGES sets the size of the large history (default 1,000,000).

#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "database/ChatDBManager.h"
#include "database/MessageProvider.h"
#include "database/SearchIndex.h"
#include "pages/chatlist/SearchResultRows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int chatCount = 200;
constexpr int insertCount = 10000;
constexpr int rounds = 3;
const QString userId = QStringLiteral("bench-user");

const QStringList sentences = {
    QStringLiteral("How do I keep a sourdough starter alive over a long holiday?"),
    QStringLiteral("Feed it, then keep it in the fridge; it sleeps for weeks and wakes with two feedings."),
    QStringLiteral("北京有什么好玩的地方？我们周末想去看看长城和故宫。"),
    QStringLiteral("Explain the difference between a mutex and a semaphore with a short example in C++."),
    QStringLiteral("这个函数的时间复杂度是多少，能不能优化到线性时间？"),
    QStringLiteral("Write a polite e-mail that moves our meeting from Tuesday to Thursday afternoon."),
    QStringLiteral("The train leaves at 7:45 from platform 3; buy the ticket online to save a little."),
    QStringLiteral("请把这段话翻译成英文，并保持原来的语气。"),
};

std::unique_ptr<QTemporaryDir> freshDatabase()
{
    auto dir = std::make_unique<QTemporaryDir>();
    qputenv("NORVO_DOCUMENTS_DIR", dir->path().toUtf8());
    CacheManager::instance().initCache(dir->filePath("preferences.ini"));
    LoginManager::instance().saveUserId(userId);
    return dir;
}

ChatDBManager &db()
{
    return *CacheManager::instance().db();
}

ChatMessage message(int i)
{
    ChatMessage record;
    record.author.id = i % 2 ? QStringLiteral("444") : QStringLiteral("111");
    record.author.firstName = QStringLiteral("A");
    record.createdAt = 1700000000000 + i;
    record.id = QStringLiteral("message-%1").arg(i);
    record.text = sentences[i % sentences.size()] + QStringLiteral(" (number %1)").arg(i);
    return record;
}

QString chatOf(int i)
{
    return QStringLiteral("chat-%1").arg(i % chatCount);
}

void addChats()
{
    db().transaction([] {
        for (int i = 0; i < chatCount; ++i) {
            ChatConversationCompanion row;
            row.chatId = chatOf(i);
            row.chatName = QStringLiteral("Chat %1").arg(i);
            row.userId = userId;
            db().chatConversation().insert(row);
        }
    });
}

void withoutIndex()
{
    db().connection().executeScript(QStringLiteral("DROP TRIGGER temp.search_message_stored;"
                                                   "DROP TRIGGER temp.search_message_removed;"));
}

// Processor time of all the process's threads: on a busy machine the wall-clock figures move with
// the load, this much less.
double processorSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

double best(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

// Stores `insertCount` messages one by one, each its own write, as a chat does.
double insertSeconds(bool indexed)
{
    const auto dir = freshDatabase();
    addChats();
    // Without waiting for the disk at every commit: on a shared machine the syncs' noise would
    // drown both figures, and without them the index's share of the work is the larger one.
    db().connection().executeScript(QStringLiteral("PRAGMA main.synchronous = OFF;"));
    if (!indexed)
        withoutIndex();
    std::vector<std::unique_ptr<MessageProvider>> chats;
    for (int i = 0; i < 10; ++i)
        chats.push_back(std::make_unique<MessageProvider>(chatOf(i)));
    std::vector<ChatMessage> records;
    for (int i = 0; i < insertCount; ++i)
        records.push_back(message(i));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < insertCount; ++i)
        chats[std::size_t(i % 10)]->insertMessage(records[std::size_t(i)], {});
    // The last messages wait for the next turn of the event loop; their indexing counts too.
    db().searchIndex().catchUp();
    const double seconds = timer.nsecsElapsed() / 1e9;
    SearchFilter filter;
    filter.userId = userId;
    const bool lastFound = !db().searchIndex().search(SearchTerms(records.back().text), filter).empty();
    if (lastFound != indexed)
        std::fprintf(stderr, "the index %s the last message\n", lastFound ? "holds" : "misses");
    return seconds;
}

// A large history written straight into the table (without the index), in one transaction.
void storeHistory(int messages)
{
    withoutIndex();
    db().transaction([messages] {
        for (int i = 0; i < messages; ++i) {
            const ChatMessage record = message(i);
            db().connection().insert(
                QStringLiteral("INSERT INTO chat_detail (uuid, msg, msg_id, msg_type) VALUES (?1, ?2, ?3, 'text')"),
                {chatOf(i), QString::fromUtf8(record.toJson()), record.id});
        }
    });
}

double plainReadSeconds()
{
    const double processorStart = processorSeconds();
    QElapsedTimer timer;
    timer.start();
    qint64 characters = 0;
    db().connection().forEachRow(QStringLiteral("SELECT id, uuid, msg FROM chat_detail"), {},
                                 [&characters](const SqlRow &row) { characters += std::get<QString>(row[2]).size(); });
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (characters == 0)
        std::fprintf(stderr, "read nothing\n");
    std::fprintf(stderr, "plain read %.0f ms, processor %.0f ms\n", seconds * 1e3, (processorSeconds() - processorStart) * 1e3);
    return seconds;
}

// As the program rebuilds it: on threads of its own, while `SearchIndexBuilder` watches from the
// event loop, which sleeps in between as the program's does.
double rebuildSeconds()
{
    SearchIndex &index = db().searchIndex();
    int reports = 0;
    const auto counting = QObject::connect(&db().searchIndexBuilder(), &SearchIndexBuilder::progressChanged,
                                           [&reports] { ++reports; });
    const double processorStart = processorSeconds();
    QElapsedTimer timer;
    timer.start();
    index.rebuild();
    while (index.status() == SearchIndex::Status::building)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (index.status() != SearchIndex::Status::ready)
        std::fprintf(stderr, "rebuild did not finish\n");
    std::fprintf(stderr, "rebuild %.0f ms, processor %.0f ms\n", seconds * 1e3, (processorSeconds() - processorStart) * 1e3);
    // Searches work from here on; the merging of the rebuild's pieces follows at idle turns, and
    // the searches measured below run on the merged index.
    timer.restart();
    while (db().searchIndexBuilder().isRunning())
        QCoreApplication::processEvents();
    QObject::disconnect(counting);
    std::fprintf(stderr, "rebuild told %d times, merged afterwards in %.0f ms\n", reports, timer.nsecsElapsed() / 1e6);
    return seconds;
}

const QStringList queries = {QStringLiteral("sourdough starter"), QStringLiteral("长城和故宫"),
                             QStringLiteral("semaphore"), QStringLiteral("number 4242"),
                             QStringLiteral("Thursday afternoon")};

double searchSeconds(int repetitions)
{
    SearchResultRows rows;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repetitions; ++i) {
        for (const QString &query : queries) {
            const SearchTerms terms(query);
            SearchFilter filter;
            filter.userId = userId;
            rows.setHits(db().searchIndex().search(terms, filter), terms.terms());
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

double floorSeconds(int repetitions)
{
    std::size_t found = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repetitions; ++i) {
        for (const QString &query : queries)
            found += db().searchIndex().matchRowIds(SearchTerms(query).matchExpression(), 100).size();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (found == 0)
        std::fprintf(stderr, "the floor found nothing\n");
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int history = qEnvironmentVariableIsSet("NORVO_BENCH_SEARCH_MESSAGES")
                            ? qEnvironmentVariableIntValue("NORVO_BENCH_SEARCH_MESSAGES")
                            : 1000000;

    std::vector<double> indexedInserts, plainInserts;
    for (int round = 0; round < rounds; ++round) {
        plainInserts.push_back(insertSeconds(false));
        indexedInserts.push_back(insertSeconds(true));
    }
    std::fprintf(stderr, "store %d: with index %.0f ms, without %.0f ms\n", insertCount, best(indexedInserts) * 1e3,
                 best(plainInserts) * 1e3);
    std::printf("bench message-insert-with-index-vs-without: %.2f (goal <= 1.3)\n",
                best(indexedInserts) / best(plainInserts));
    std::fflush(stdout);

    const auto dir = freshDatabase();
    addChats();
    storeHistory(history);
    std::vector<double> reads, rebuilds;
    for (int round = 0; round < rounds; ++round) {
        reads.push_back(plainReadSeconds());
        rebuilds.push_back(rebuildSeconds());
    }
    std::fprintf(stderr, "%d messages: rebuild %.0f ms, plain read %.0f ms\n", history, best(rebuilds) * 1e3,
                 best(reads) * 1e3);
    std::printf("bench search-index-rebuild-1m-vs-plain-read: %.2f (goal <= 4.0)\n", best(rebuilds) / best(reads));
    std::fflush(stdout);

    std::vector<double> searches, floors;
    for (int round = 0; round < rounds; ++round) {
        floors.push_back(floorSeconds(20));
        searches.push_back(searchSeconds(20));
    }
    std::fprintf(stderr, "search %.2f ms, bare match %.2f ms (per query)\n", best(searches) * 1e3 / (20 * queries.size()),
                 best(floors) * 1e3 / (20 * queries.size()));
    std::printf("bench search-1m-messages-vs-fts-floor: %.2f (goal <= 1.5)\n", best(searches) / best(floors));
    return 0;
}
