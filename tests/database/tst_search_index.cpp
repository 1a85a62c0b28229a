// The full-text index of the messages: what it finds (Chinese and English, short words, filters),
// what it never shows (other users' chats, removed chats, deleted messages), that nothing typed is
// taken as query syntax, and that a missing, damaged or outdated index file is rebuilt.

#include "DatabaseFixture.h"

#include "database/ChatDBManager.h"
#include "database/MessageProvider.h"
#include "database/SearchIndex.h"
#include "database/SearchIndexBuilder.h"
#include "database/SearchIndexFileBuild.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <functional>

Q_DECLARE_METATYPE(SearchKinds)

namespace {

ChatMessage textMessage(const QString &id, const QString &text, bool isReply = false)
{
    ChatMessage message;
    message.author.id = isReply ? QStringLiteral("444") : QStringLiteral("111");
    message.author.role = isReply ? QString() : QStringLiteral("user");
    message.createdAt = 1700000000123;
    message.id = id;
    message.text = text;
    return message;
}

void addChat(ChatDBManager &db, const QString &chatId, const QString &name, const QString &userId = "user-1")
{
    ChatConversationCompanion row;
    row.chatId = chatId;
    row.chatName = name;
    row.userId = userId;
    db.chatConversation().insert(row);
}

qint64 store(ChatDBManager &db, const QString &chatId, const ChatMessage &message)
{
    return db.chatDetail().insert(ChatDetailCompanion::insert(chatId, QString::fromUtf8(message.toJson()), message.id,
                                                              ChatMessage::typeName(message.type)));
}

QStringList foundIds(ChatDBManager &db, const QString &query, SearchFilter filter = {})
{
    if (filter.userId.isEmpty())
        filter.userId = QStringLiteral("user-1");
    QStringList ids;
    for (const SearchHit &hit : db.searchIndex().search(SearchTerms(query), filter))
        ids << hit.msgId;
    return ids;
}

// Runs a rebuild to its end: the builder puts it in place at a turn of the event loop.
void finishRebuild(ChatDBManager &db)
{
    QTRY_COMPARE(db.searchIndex().status(), SearchIndex::Status::ready);
}

// Waits until `condition` holds without turning the event loop, so the builder cannot put a
// finished rebuild in place meanwhile. False when it never does.
bool holdsSoonOffTheEventLoop(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(5 * 60 * 1000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

// Fills chat "c1" with `count` messages "m<i>", "message number <i>", in one write.
void storeHistory(ChatDBManager &db, int count)
{
    addChat(db, "c1", "Busy");
    db.transaction([&db, count] {
        for (int i = 0; i < count; ++i)
            store(db, "c1", textMessage(QString("m%1").arg(i), QString("message number %1").arg(i)));
    });
}

} // namespace

class SearchIndexTest : public QObject {
    Q_OBJECT

private:
    DatabaseFixture m_fixture;
    ChatDBManager &db() { return *CacheManager::instance().db(); }
    QString indexFile() const { return SearchIndex::filePathBeside(m_fixture.dbFile()); }
    // Every term of the index with the number of messages that hold it.
    QList<QStringList> indexTerms()
    {
        db().searchIndex().catchUp();
        db().connection().executeScript(
            "CREATE VIRTUAL TABLE IF NOT EXISTS temp.search_terms USING fts5vocab(search, message_text, 'row')");
        QList<QStringList> terms;
        db().connection().forEachRow("SELECT term, doc FROM temp.search_terms WHERE doc > 0 ORDER BY term", {},
                                     [&terms](const SqlRow &row) {
                                         terms << QStringList{std::get<QString>(row[0]),
                                                              QString::number(std::get<qint64>(row[1]))};
                                     });
        return terms;
    }
    QString indexSetting(const char *name)
    {
        const std::vector<SqlRow> rows = db().connection().query(
            "SELECT v FROM search.message_text_config WHERE k = ?1", {QString::fromLatin1(name)});
        return rows.empty() ? QString() : QString::number(std::get<qint64>(rows.front().front()));
    }
    // The newest message the index file has taken in.
    qint64 indexedThrough()
    {
        const std::vector<SqlRow> rows = db().connection().query("SELECT seen_through FROM search.index_state");
        return rows.empty() ? -1 : std::get<qint64>(rows.front().front());
    }

    void storeSample()
    {
        addChat(db(), "c1", "Travel");
        addChat(db(), "c2", "Cooking");
        store(db(), "c1", textMessage("q1", "What should I see on a trip to Beijing? 北京有什么好玩的"));
        store(db(), "c1", textMessage("r1", "The Forbidden City and the Great Wall, of course. 你好, 欢迎来到北京!", true));
        store(db(), "c2", textMessage("q2", "How long do I boil an egg? ok"));
        store(db(), "c2", textMessage("r2", "About 7 minutes for a soft egg, or 10 for a hard one. Hello from the kitchen", true));
    }

private slots:
    void init() { m_fixture.reset(); }

    void findsChineseAndEnglish_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("English word") << "egg" << QStringList{"r2", "q2"};
        QTest::newRow("any case") << "HELLO" << QStringList{"r2"};
        QTest::newRow("beginning of a word") << "forbid" << QStringList{"r1"};
        QTest::newRow("not inside a word") << "orbid" << QStringList{};
        QTest::newRow("a term of several words") << "Wall," << QStringList{"r1"};
        QTest::newRow("its words elsewhere") << "course.你好" << QStringList{};
        QTest::newRow("Chinese, four characters") << "有什么好" << QStringList{"q1"};
        QTest::newRow("Chinese, two characters") << "北京" << QStringList{"r1", "q1"};
        QTest::newRow("Chinese, one character") << "欢" << QStringList{"r1"};
        QTest::newRow("two-letter word") << "ok" << QStringList{"q2"};
        QTest::newRow("every term must occur") << "Beijing 北京" << QStringList{"q1"};
        QTest::newRow("short and long terms") << "你好 Wall" << QStringList{"r1"};
        QTest::newRow("nothing") << "zebra" << QStringList{};
    }
    void findsChineseAndEnglish()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        storeSample();
        QCOMPARE(foundIds(db(), query), ids);
    }

    void hitsCarryChatAndKind()
    {
        storeSample();
        const std::vector<SearchHit> hits = db().searchIndex().search(SearchTerms("Forbidden"), {"user-1"});
        QCOMPARE(hits.size(), size_t(1));
        QCOMPARE(hits[0].chatId, QString("c1"));
        QCOMPARE(hits[0].chatName, QString("Travel"));
        QVERIFY(hits[0].isReply);
        QVERIFY(hits[0].text.startsWith("The Forbidden City"));
        QCOMPARE(hits[0].rowId, qint64(2));
    }

    void filtersByChatAndKind_data()
    {
        QTest::addColumn<QString>("chatId");
        QTest::addColumn<SearchKinds>("kinds");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("all chats, both") << "" << SearchKinds::both << QStringList{"r2", "q2", "r1", "q1"};
        QTest::newRow("all chats, questions") << "" << SearchKinds::questions << QStringList{"q2", "q1"};
        QTest::newRow("all chats, replies") << "" << SearchKinds::replies << QStringList{"r2", "r1"};
        QTest::newRow("one chat, both") << "c1" << SearchKinds::both << QStringList{"r1", "q1"};
        QTest::newRow("one chat, replies") << "c2" << SearchKinds::replies << QStringList{"r2"};
    }
    void filtersByChatAndKind()
    {
        QFETCH(QString, chatId);
        QFETCH(SearchKinds, kinds);
        QFETCH(QStringList, ids);
        storeSample();
        QCOMPARE(foundIds(db(), "o", {"", chatId, kinds}), ids); // every sample message has a word beginning with "o"
    }

    void anotherUsersChatIsNeverShown()
    {
        storeSample();
        addChat(db(), "c3", "Secret", "user-2");
        store(db(), "c3", textMessage("s1", "the kitchen of user two"));
        QCOMPARE(foundIds(db(), "kitchen"), QStringList{"r2"});
        QCOMPARE(foundIds(db(), "kitchen", {"user-2"}), QStringList{"s1"});
        // Naming the other user's chat does not reach it either.
        QCOMPARE(foundIds(db(), "kitchen", {"user-1", "c3"}), QStringList{});
        // Signed out: nothing at all.
        QCOMPARE(db().searchIndex().search(SearchTerms("kitchen"), {QString()}).size(), size_t(0));
    }

    void removedChatsAndDeletedMessagesAreGone()
    {
        storeSample();
        MessageProvider travel("c1");
        MessageProvider cooking("c2");
        QCOMPARE(cooking.removeLastMessageById("r2"), 1);
        QCOMPARE(foundIds(db(), "egg"), QStringList{"q2"});
        QCOMPARE(cooking.clearAllMessage(), 1);
        QCOMPARE(foundIds(db(), "egg"), QStringList{});
        // The chat list merge removes a chat from "chat_conversation" (its messages stay stored).
        QCOMPARE(db().chatConversation().deleteWhere({{"chat_id", QString("c1")}}), 1);
        QCOMPARE(foundIds(db(), "Beijing"), QStringList{});
        QCOMPARE(foundIds(db(), "北京"), QStringList{});
        // The index is still whole: a new message is found, and a rebuild agrees.
        addChat(db(), "c4", "New");
        travel.insertMessage(textMessage("n1", "Beijing again"), {});
        MessageProvider("c4").insertMessage(textMessage("n2", "Beijing for the first time"), {});
        QCOMPARE(foundIds(db(), "Beijing"), QStringList{"n2"});
        db().searchIndex().rebuild();
        finishRebuild(db());
        QCOMPARE(foundIds(db(), "Beijing"), QStringList{"n2"});
    }

    // A stored message reaches the index file by the next turn of the event loop, without a
    // search asking for it; a long run of stores without the event loop is indexed a batch at a
    // time, so the notes never pile up.
    void storedMessagesReachTheIndexSoon()
    {
        addChat(db(), "c1", "Busy");
        MessageProvider chat("c1");
        for (int i = 0; i < SearchIndex::catchUpBatch - 1; ++i)
            chat.insertMessage(textMessage(QString("m%1").arg(i), "one of a run"), {});
        const qint64 last = chat.insertMessage(textMessage("full", "the batch is full"), {});
        QCOMPARE(indexedThrough(), last);
        const qint64 late = chat.insertMessage(textMessage("late", "stored on its own"), {});
        QTRY_COMPARE(indexedThrough(), late);
        QCOMPARE(foundIds(db(), "one of a run").size(), qsizetype(SearchIndex::catchUpBatch - 1));
        QCOMPARE(foundIds(db(), "on its own"), QStringList{"late"});
    }

    void plainTextWhateverIsTyped_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("double quote") << "\"";
        QTest::newRow("quoted words") << "\"hello world\"";
        QTest::newRow("unbalanced quote") << "say \"hi";
        QTest::newRow("star") << "*";
        QTest::newRow("prefix star") << "abc*";
        QTest::newRow("NEAR") << "NEAR(alpha beta)";
        QTest::newRow("NEAR alone") << "NEAR";
        QTest::newRow("boolean words") << "this AND that OR NOT";
        QTest::newRow("column filter") << "text:value";
        QTest::newRow("minus and caret") << "-x ^start";
        QTest::newRow("brackets") << "({[x]})";
        QTest::newRow("SQL") << "'; DROP TABLE chat_detail; --";
        QTest::newRow("LIKE wildcards") << "100% _x_";
        QTest::newRow("backslash") << "C:\\path\\";
        QTest::newRow("percent alone") << "%";
        QTest::newRow("underscore alone") << "_";
        QTest::newRow("many words") << QString("long text ").repeated(600);
        QTest::newRow("one very long word") << QString("x").repeated(5000);
        QTest::newRow("emoji") << "😀👍";
    }
    void plainTextWhateverIsTyped()
    {
        QFETCH(QString, query);
        addChat(db(), "c1", "Syntax");
        store(db(), "c1", textMessage("plain", "nothing special here"));
        store(db(), "c1", textMessage("holder", "before " + query + " after"));
        QCOMPARE(foundIds(db(), query), QStringList{"holder"});
    }

    void emptyQueriesFindNothing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
        QTest::newRow("line breaks and tabs") << "\n\t ";
    }
    void emptyQueriesFindNothing()
    {
        QFETCH(QString, query);
        storeSample();
        QCOMPARE(foundIds(db(), query), QStringList{});
    }

    // A good index found when the database opens is not held attached until something needs it;
    // whatever comes first, the index then holds exactly the stored messages.
    void goodIndexIsAttachedWhenFirstNeeded_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("a search") << "search" << QStringList{"k2", "k1"};
        QTest::newRow("a stored message") << "store" << QStringList{"k3", "k2", "k1"};
        QTest::newRow("a deleted message") << "delete" << QStringList{"k2"};
        QTest::newRow("a rebuild") << "rebuild" << QStringList{"k2", "k1"};
    }
    void goodIndexIsAttachedWhenFirstNeeded()
    {
        QFETCH(QString, first);
        QFETCH(QStringList, found);
        const QString path = m_fixture.homePath("reopened.db");
        {
            ChatDBManager before(path);
            addChat(before, "c1", "Kept");
            store(before, "c1", textMessage("k1", "a message worth finding"));
            store(before, "c1", textMessage("k2", "another message worth finding"));
            QCOMPARE(foundIds(before, "worth"), (QStringList{"k2", "k1"}));
        }
        ChatDBManager again(path);
        const auto attached = [&again] {
            return !again.connection().query("SELECT 1 FROM pragma_database_list WHERE name = 'search'").empty();
        };
        QCOMPARE(again.searchIndex().status(), SearchIndex::Status::ready);
        QVERIFY(!attached());
        if (first == "store") {
            store(again, "c1", textMessage("k3", "a third message worth finding"));
            again.searchIndex().catchUp();
        } else if (first == "delete") {
            again.connection().execute("DELETE FROM chat_detail WHERE msg_id = 'k1'");
            again.searchIndex().catchUp();
        } else if (first == "rebuild") {
            again.searchIndex().rebuild();
            finishRebuild(again);
        }
        QCOMPARE(attached(), first != "search");
        QCOMPARE(foundIds(again, "worth"), found);
        // The bare index holds no entry of a deleted message either.
        QCOMPARE(again.searchIndex().matchRowIds("worth", 10).size(), std::size_t(found.size()));
    }

    void damagedOrMissingIndexIsRebuilt_data()
    {
        QTest::addColumn<QByteArray>("damage"); // written over the file; empty: the file is removed
        QTest::newRow("removed") << QByteArray();
        QTest::newRow("not a database") << QByteArray("this is not an SQLite file at all").repeated(200);
        QByteArray header("SQLite format 3");
        header.append('\0');
        QTest::newRow("header only") << header + QByteArray(4000, '\x7f');
    }
    void damagedOrMissingIndexIsRebuilt()
    {
        QFETCH(QByteArray, damage);
        const QString path = m_fixture.homePath("kept.db");
        {
            ChatDBManager first(path);
            addChat(first, "c1", "Kept");
            store(first, "c1", textMessage("k1", "a message worth finding"));
            QCOMPARE(foundIds(first, "worth"), QStringList{"k1"});
        }
        const QString index = SearchIndex::filePathBeside(path);
        QVERIFY(QFile::exists(index));
        QVERIFY(QFile::remove(index));
        if (!damage.isEmpty()) {
            QFile file(index);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(damage);
        }
        ChatDBManager second(path);
        QCOMPARE(foundIds(second, "worth"), QStringList{}); // building; the program goes on meanwhile
        QCOMPARE(second.searchIndex().status(), SearchIndex::Status::building);
        finishRebuild(second);
        QCOMPARE(second.searchIndex().progress(), 1.0);
        QCOMPARE(foundIds(second, "worth"), QStringList{"k1"});
    }

    // The index file goes bad while the program runs: storing and deleting messages still
    // succeed, and the index is rebuilt from them.
    void indexTroubleNeverFailsAMessageWrite_data()
    {
        damagedOrMissingIndexIsRebuilt_data();
    }
    void indexTroubleNeverFailsAMessageWrite()
    {
        QFETCH(QByteArray, damage);
        addChat(db(), "c1", "Kept");
        MessageProvider chat("c1");
        chat.insertMessage(textMessage("k1", "a message worth finding"), {});
        chat.insertMessage(textMessage("k2", "another message worth finding"), {});
        QCOMPARE(foundIds(db(), "worth"), (QStringList{"k2", "k1"}));
        // Damage is written over the file the connection holds open; a removed file stays removed
        // while the connection writes to what it still holds open.
        const auto spoilIndex = [this, &damage] {
            if (damage.isEmpty()) {
                QVERIFY(!QFile::exists(indexFile()) || QFile::remove(indexFile()));
                return;
            }
            QFile file(indexFile());
            QVERIFY(file.open(QIODevice::WriteOnly)); // truncates in place
            file.write(damage);
        };

        spoilIndex();
        QVERIFY_THROWS_NO_EXCEPTION(chat.insertMessage(textMessage("k3", "a third message worth finding"), {}));
        spoilIndex();
        QVERIFY_THROWS_NO_EXCEPTION(QCOMPARE(chat.removeLastMessageById("k1"), 1));
        QCOMPARE(m_fixture.sqlValue("SELECT group_concat(msg_id) FROM chat_detail"), QString("k2,k3"));

        finishRebuild(db());
        QCOMPARE(foundIds(db(), "worth"), (QStringList{"k3", "k2"}));
        spoilIndex();
        QVERIFY_THROWS_NO_EXCEPTION(QCOMPARE(chat.clearAllMessage(), 2));
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM chat_detail"), QString("0"));
        finishRebuild(db());
        QCOMPARE(foundIds(db(), "worth"), QStringList{});
    }

    void outdatedIndexIsRebuilt()
    {
        const QString path = m_fixture.homePath("behind.db");
        {
            ChatDBManager first(path);
            addChat(first, "c1", "Behind");
            store(first, "c1", textMessage("b1", "stored while the index watched"));
        }
        // Another program stores a message without the index.
        {
            ChatDBManager outside(path);
            outside.connection().execute("DROP TRIGGER temp.search_message_stored");
            store(outside, "c1", textMessage("b2", "stored behind the index's back"));
        }
        ChatDBManager again(path);
        again.connection();
        QCOMPARE(again.searchIndex().status(), SearchIndex::Status::building);
        finishRebuild(again);
        QCOMPARE(foundIds(again, "stored"), (QStringList{"b2", "b1"}));
    }

    // An index file laid out in another format is thrown away and built afresh.
    void indexOfAnotherFormatIsRebuilt()
    {
        const QString path = m_fixture.homePath("older.db");
        {
            ChatDBManager first(path);
            addChat(first, "c1", "Older");
            store(first, "c1", textMessage("o1", "indexed in the older layout"));
            QCOMPARE(foundIds(first, "layout"), QStringList{"o1"});
            // The layout before word tokens: a trigram table with the texts' positions.
            first.connection().executeScript(
                QString("DROP TABLE search.message_text;"
                        "CREATE VIRTUAL TABLE search.message_text USING fts5(text, content='', tokenize='trigram', "
                        "columnsize=0);"
                        "INSERT INTO search.message_text (rowid, text) VALUES (1, 'indexed in the older layout');"
                        "PRAGMA search.user_version = %1")
                    .arg(SearchIndex::formatVersion - 1));
        }
        ChatDBManager again(path);
        again.connection();
        QCOMPARE(again.searchIndex().status(), SearchIndex::Status::building);
        finishRebuild(again);
        QCOMPARE(foundIds(again, "layout"), QStringList{"o1"});
    }

    // A rebuild runs on other threads while messages are stored and deleted. Whether the build read
    // a deleted message before it went or not, the index ends up holding exactly the stored ones.
    void messagesChangedDuringARebuildAreIndexedRightly_data()
    {
        QTest::addColumn<bool>("afterItsRead"); // changed once the build has read every row
        QTest::newRow("once the build has read them") << true;
        QTest::newRow("while the build reads") << false;
    }
    void messagesChangedDuringARebuildAreIndexedRightly()
    {
        QFETCH(bool, afterItsRead);
        const int count = 20000;
        storeHistory(db(), count);
        SearchIndex &index = db().searchIndex();
        index.rebuild();
        QCOMPARE(index.status(), SearchIndex::Status::building);
        if (afterItsRead)
            QVERIFY(holdsSoonOffTheEventLoop([&index] { return index.progress() == 1.0; }));
        MessageProvider chat("c1");
        QCOMPARE(chat.removeLastMessageById("m5"), 1);
        QCOMPARE(chat.removeLastMessageById(QString("m%1").arg(count - 2)), 1);
        chat.insertMessage(textMessage("late", "message number late"), {});
        QCOMPARE(index.status(), SearchIndex::Status::building);
        QCOMPARE(foundIds(db(), "late"), QStringList{}); // nothing is found while it builds
        finishRebuild(db());
        QCOMPARE(foundIds(db(), "late"), QStringList{"late"});
        const QStringList found = foundIds(db(), "message", {"user-1", "", SearchKinds::both, 2 * count});
        QCOMPARE(found.size(), count - 1);
        QVERIFY(!found.contains("m5") && !found.contains(QString("m%1").arg(count - 2)));
        QCOMPARE(foundIds(db(), QString("number %1").arg(count - 1)), QStringList{QString("m%1").arg(count - 1)});
        // What the rebuild made agrees with indexing every message as it is stored.
        const QList<QStringList> rebuilt = indexTerms();
        QCOMPARE(chat.clearAllMessage(), count - 1);
        QCOMPARE(foundIds(db(), "message"), QStringList{});
        QCOMPARE(indexTerms(), QList<QStringList>{});
        QVERIFY(!rebuilt.isEmpty());
    }

    // A rebuild that cannot write its file leaves the index before it in place, kept current with
    // what was stored and deleted meanwhile.
    void failedRebuildKeepsTheIndex()
    {
        storeSample();
        QCOMPARE(foundIds(db(), "egg"), (QStringList{"r2", "q2"}));
        // A folder where the build's file would go.
        QVERIFY(QDir().mkpath(SearchIndexFileBuild::filePathFor(indexFile()) + "/held"));
        db().searchIndex().rebuild();
        MessageProvider cooking("c2");
        QCOMPARE(cooking.removeLastMessageById("q2"), 1);
        cooking.insertMessage(textMessage("q3", "And a poached egg?"), {});
        finishRebuild(db());
        QCOMPARE(foundIds(db(), "egg"), (QStringList{"q3", "r2"}));
        QCOMPARE(foundIds(db(), "Beijing"), QStringList{"q1"});
        QVERIFY(QFile::exists(indexFile()));
        // Once the build can write again, a rebuild replaces it.
        QVERIFY(QDir(SearchIndexFileBuild::filePathFor(indexFile())).removeRecursively());
        db().searchIndex().rebuild();
        QCOMPARE(db().searchIndex().status(), SearchIndex::Status::building);
        finishRebuild(db());
        QCOMPARE(foundIds(db(), "egg"), (QStringList{"q3", "r2"}));
        QVERIFY(!QFile::exists(SearchIndexFileBuild::filePathFor(indexFile())));
    }

    // The builder's steps follow the measured pace: about `stepMilliseconds` each, never more than
    // twice the rows of the step before, within the limits.
    void rebuildStepsFollowThePace_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("milliseconds");
        QTest::addColumn<int>("next");
        const int budget = SearchIndexBuilder::stepMilliseconds;
        QTest::newRow("on budget") << 5000 << double(budget) << 5000;
        QTest::newRow("twice as slow") << 5000 << 2.0 * budget << 2500;
        QTest::newRow("four times as fast") << 5000 << budget / 4.0 << 10000;
        QTest::newRow("took no time") << 5000 << 0.0 << 10000;
        QTest::newRow("very slow") << 200 << 100.0 * budget << SearchIndexBuilder::minStepRows;
        QTest::newRow("at the top") << SearchIndexBuilder::maxStepRows << budget / 10.0 << SearchIndexBuilder::maxStepRows;
    }
    void rebuildStepsFollowThePace()
    {
        QFETCH(int, rows);
        QFETCH(double, milliseconds);
        QFETCH(int, next);
        QCOMPARE(SearchIndexBuilder::nextStepRows(rows, qint64(milliseconds * 1e6)), next);
    }

    // The program's builder watches a rebuild of a large history to its end, telling its progress.
    void builderWatchesTheRebuild()
    {
        addChat(db(), "c1", "Long");
        db().transaction([this] {
            for (int i = 0; i < 3000; ++i)
                store(db(), "c1", textMessage(QString("m%1").arg(i), QString("entry %1 of a long history").arg(i)));
        });
        QSignalSpy progressed(&db().searchIndexBuilder(), &SearchIndexBuilder::progressChanged);
        db().searchIndex().rebuild();
        QVERIFY(db().searchIndexBuilder().isRunning());
        QCOMPARE(db().searchIndex().status(), SearchIndex::Status::building);
        finishRebuild(db());
        QVERIFY(progressed.count() >= 2); // started, done
        QCOMPARE(db().searchIndex().progress(), 1.0);
        QCOMPARE(foundIds(db(), "entry 2999"), QStringList{"m2999"});
        QCOMPARE(foundIds(db(), "history").size(), qsizetype(100));
    }

    // Two hundred words, each said twice: more distinct tokens than a short message has.
    static QString manyWordsTwice()
    {
        QStringList words;
        for (int i = 0; i < 400; ++i)
            words << QString("word%1").arg(i % 200);
        return words.join(' ');
    }

    // A rebuild reads the texts and splits them into tokens on another thread (each token of a
    // message once); the index it builds must hold exactly what indexing each message as it is
    // stored holds, or removing a message (which scans its text again) would leave pieces of it
    // behind.
    void rebuiltIndexMatchesTheStoredOne()
    {
        addChat(db(), "c1", "Mixed");
        const QStringList texts = {
            "What should I see on a trip to Beijing? 北京有什么好玩的",
            "Café, naïve ÉCOLE; straße — e-mail@example.com 42",
            QString("https://example.com/%1 a long pasted word").arg(QString("x").repeated(200)),
            "请把这段话翻译成英文 and keep the tone, 한국어 ひらがな",
            "   spaces   and\ttabs\nand lines  ",
            "The cat and the hat, THE end; 北京北京北京 the",
            manyWordsTwice(),
        };
        MessageProvider chat("c1");
        for (int i = 0; i < texts.size(); ++i)
            chat.insertMessage(textMessage(QString("m%1").arg(i), texts[i]), {});
        const QList<QStringList> stored = indexTerms();
        QVERIFY(!stored.isEmpty());
        db().searchIndex().rebuild();
        finishRebuild(db());
        QCOMPARE(indexTerms(), stored);
        // Removing every message leaves no term behind.
        QCOMPARE(chat.clearAllMessage(), int(texts.size()));
        QCOMPARE(foundIds(db(), "Beijing"), QStringList{});
        QCOMPARE(indexTerms(), QList<QStringList>{});
    }

    // A rebuild loads the index without merging its pieces; they are merged at idle turns after it
    // is in place, and afterwards the index merges as it grows again, and finds what it held.
    void rebuildIsMergedAfterwards()
    {
        storeHistory(db(), 3000);
        SearchIndex &index = db().searchIndex();
        index.rebuild();
        QVERIFY(holdsSoonOffTheEventLoop([&index] { return !index.pollBuild(); }));
        QCOMPARE(index.status(), SearchIndex::Status::ready);
        QCOMPARE(indexSetting("automerge"), QString("0"));
        QCOMPARE(foundIds(db(), "number 1234"), QStringList{"m1234"});
        QTRY_VERIFY(!db().searchIndexBuilder().isRunning());
        QCOMPARE(indexSetting("automerge"), QString("4"));
        QCOMPARE(foundIds(db(), "number 1234"), QStringList{"m1234"});
        QCOMPARE(foundIds(db(), "message").size(), qsizetype(100));
    }

    // Closing the database while a rebuild runs on its threads, or after they finished but before
    // the new index is in place, stops it and leaves no file of it; the next start builds afresh.
    void closingDuringARebuildIsClean_data()
    {
        QTest::addColumn<bool>("buildDone");
        QTest::newRow("while it reads") << false;
        QTest::newRow("before it is put in place") << true;
    }
    void closingDuringARebuildIsClean()
    {
        QFETCH(bool, buildDone);
        const QString path = m_fixture.homePath("closing.db");
        const QString building = SearchIndexFileBuild::filePathFor(SearchIndex::filePathBeside(path));
        {
            ChatDBManager first(path);
            storeHistory(first, 20000);
            QCOMPARE(foundIds(first, "number 19999"), QStringList{"m19999"});
            first.searchIndex().rebuild();
            QCOMPARE(first.searchIndex().status(), SearchIndex::Status::building);
            if (buildDone)
                QVERIFY(holdsSoonOffTheEventLoop([&first] { return first.searchIndex().progress() == 1.0; }));
            store(first, "c1", textMessage("late", "message number late"));
        }
        QVERIFY(!QFile::exists(building));
        ChatDBManager again(path);
        again.connection();
        QCOMPARE(again.searchIndex().status(), SearchIndex::Status::building);
        finishRebuild(again);
        QCOMPARE(foundIds(again, "number 19999"), QStringList{"m19999"});
        QCOMPARE(foundIds(again, "late"), QStringList{"late"});
        QCOMPARE(foundIds(again, "message").size(), qsizetype(100));
        QVERIFY(!QFile::exists(building));
    }

    void theDatabaseFileKeepsItsSchema()
    {
        storeSample();
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM sqlite_master WHERE name LIKE '%search%' OR sql LIKE '%fts%'"),
                 QString("0"));
        QVERIFY(QFile::exists(indexFile()));
    }
};

QTEST_GUILESS_MAIN(SearchIndexTest)
#include "tst_search_index.moc"
