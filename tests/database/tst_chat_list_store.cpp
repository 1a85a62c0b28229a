#include "DatabaseFixture.h"

#include "database/ChatConversationProvider.h"
#include "database/ChatDBManager.h"
#include "database/ChatOptionsStore.h"
#include "database/DatabaseError.h"
#include "database/PromptProvider.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

ChatInfoModel entry(const QString &type, const QString &chatId, const QString &chatName = "A",
                    const QString &promptId = "", const QString &createTime = "2023-05-01 10:00:00")
{
    return ChatInfoModel{chatId, chatName, promptId, createTime, type};
}

SyncChatListModel reply(QList<ChatInfoModel> chats, const QString &timestamp = "t1")
{
    return SyncChatListModel{std::move(chats), timestamp};
}

QStringList chatIds(const std::vector<ChatConversationData> &rows)
{
    QStringList ids;
    for (const ChatConversationData &row : rows)
        ids << row.chatId.value_or("NULL");
    return ids;
}

} // namespace

class ChatListStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_fixture.reset(); }

    void aNewChatIsAddedWithDefaults()
    {
        ChatConversationProvider store;
        const auto rows = store.syncChatList2Db(reply({entry("1", "c1")}));
        QCOMPARE(rows.size(), std::size_t(1));
        const ChatConversationData &row = rows.front();
        QCOMPARE(row.chatId, std::optional<QString>("c1"));
        QCOMPARE(row.chatName, std::optional<QString>("A"));
        QCOMPARE(row.userId, QString("user-1"));
        QCOMPARE(row.lastShortMsg, std::optional<QString>(""));
        QCOMPARE(row.maxTokens, 1000);
        QCOMPARE(row.useContext, std::optional<bool>(true));
        QCOMPARE(row.createTime.toLocalTime(), QDateTime(QDate(2023, 5, 1), QTime(10, 0)));
        QCOMPARE(m_fixture.sql("SELECT timestamp, timestamp_type FROM chat_timestamp"),
                 (QList<QStringList>{{"t1", "chat"}}));
        QCOMPARE(store.getTimestamp(), QString("t1"));
    }

    void aChangedChatKeepsItsRowAndShortMessage()
    {
        ChatConversationProvider store;
        const qint64 id = store.syncChatList2Db(reply({entry("1", "c1")})).front().id;
        QCOMPARE(store.insertOrUpdateShortMsg("c1", "last words"), 1);
        QCOMPARE(store.saveMaxTokens("c1", 4000), 1);

        const auto rows = store.syncChatList2Db(reply({entry("1", "c1", "B")}, "t2"));
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().id, id);
        QCOMPARE(rows.front().chatName, std::optional<QString>("B"));
        QCOMPARE(rows.front().lastShortMsg, std::optional<QString>("last words"));
        QCOMPARE(rows.front().maxTokens, 1000);
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM chat_timestamp"), QString("1"));
        QCOMPARE(store.getTimestamp(), QString("t2"));
    }

    void aNewChatTakesItsPromptsDescription()
    {
        PromptProvider().syncPromptList2Db(
            PromptInfoModel{{PromptInfo{"p1", "Title", "Describes p1", "0", "content", "1", ""}}, "pt"});
        const auto rows = ChatConversationProvider().syncChatList2Db(
            reply({entry("1", "c1", "A", "p1"), entry("1", "c2", "A", "unknown")}));
        QCOMPARE(rows.size(), std::size_t(2));
        for (const ChatConversationData &row : rows)
            QCOMPARE(row.lastShortMsg, std::optional<QString>(row.chatId == "c1" ? "Describes p1" : ""));
    }

    void deletions_data()
    {
        QTest::addColumn<QList<ChatInfoModel>>("entries");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("add then delete in one reply") << QList<ChatInfoModel>{entry("1", "c1"), entry("0", "c1")}
                                                      << QStringList{"kept"};
        QTest::newRow("delete of an unknown chat") << QList<ChatInfoModel>{entry("0", "nothing")} << QStringList{"kept"};
        QTest::newRow("other types are ignored") << QList<ChatInfoModel>{entry("2", "c1"), entry("", "c2")}
                                                 << QStringList{"kept"};
        QTest::newRow("delete then add") << QList<ChatInfoModel>{entry("0", "kept"), entry("1", "kept", "again")}
                                         << QStringList{"kept"};
    }
    void deletions()
    {
        QFETCH(QList<ChatInfoModel>, entries);
        QFETCH(QStringList, remaining);
        ChatConversationProvider store;
        store.syncChatList2Db(reply({entry("1", "kept")}));
        QCOMPARE(chatIds(store.syncChatList2Db(reply(entries))), remaining);
    }

    void aChatListedTwiceInOneReplyIsAddedThenChanged()
    {
        const auto rows = ChatConversationProvider().syncChatList2Db(
            reply({entry("1", "c1", "A", "", "2023-05-01 10:00:00"), entry("1", "c1", "B", "", "2023-05-02 10:00:00")}));
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().chatName, std::optional<QString>("B"));
        QCOMPARE(rows.front().createTime.toLocalTime(), QDateTime(QDate(2023, 5, 2), QTime(10, 0)));
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM chat_conversation"), QString("1"));
    }

    void onlyTheSignedInUsersChatsAreReturned()
    {
        ChatConversationProvider store;
        LoginManager::instance().saveUserId("user-2");
        store.syncChatList2Db(reply({entry("1", "theirs"), entry("1", "shared")}));
        LoginManager::instance().saveUserId("user-1");
        QCOMPARE(chatIds(store.syncChatList2Db(reply({entry("1", "mine")}))), QStringList{"mine"});
        // A "1" entry takes over another user's row of the same chat; a "0" entry deletes whatever
        // the owner.
        store.syncChatList2Db(reply({entry("1", "shared"), entry("0", "theirs")}));
        QCOMPARE(m_fixture.sql("SELECT chat_id, user_id FROM chat_conversation ORDER BY chat_id"),
                 (QList<QStringList>{{"mine", "user-1"}, {"shared", "user-1"}}));
    }

    void displayOrderIsNewestUpdateThenNewestCreation()
    {
        ChatConversationProvider store;
        store.syncChatList2Db(reply({entry("1", "old", "A", "", "2023-01-01 00:00:00"),
                                     entry("1", "new", "A", "", "2023-06-01 00:00:00"),
                                     entry("1", "mid", "A", "", "2023-03-01 00:00:00")}));
        m_fixture.sql("UPDATE chat_conversation SET updateTime = '2023-01-01 00:00:00'");
        QCOMPARE(chatIds(store.syncChatList2Db(std::nullopt)), (QStringList{"new", "mid", "old"}));
        store.insertOrUpdateShortMsg("old", "moved up");
        QCOMPARE(chatIds(store.syncChatList2Db(std::nullopt)), (QStringList{"old", "new", "mid"}));
    }

    void aNullReplyOnlyReadsTheList()
    {
        ChatConversationProvider store;
        store.syncChatList2Db(reply({entry("1", "c1")}));
        const QByteArray before = m_fixture.fileBytes();
        QCOMPARE(chatIds(store.syncChatList2Db(std::nullopt)), QStringList{"c1"});
        QCOMPARE(m_fixture.fileBytes(), before);
    }

    void aReplyWithoutMarkStoresAnEmptyMark()
    {
        ChatConversationProvider store;
        store.syncChatList2Db(reply({}, "t1"));
        store.syncChatList2Db(reply({}, ""));
        QCOMPARE(store.getTimestamp(), QString(""));
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM chat_timestamp"), QString("1"));
    }

    void anEmptyCreationTimeIsTheCurrentTime()
    {
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const auto rows = ChatConversationProvider().syncChatList2Db(reply({entry("1", "c1", "A", "", "")}));
        QCOMPARE(rows.size(), std::size_t(1));
        QVERIFY(rows.front().createTime >= before);
        QVERIFY(rows.front().createTime <= QDateTime::currentDateTime());
    }

    void aFailedMergeLeavesTableAndMarkAsBefore()
    {
        ChatConversationProvider store;
        store.syncChatList2Db(reply({entry("1", "c1"), entry("1", "c2")}, "old-mark"));
        const auto tableBefore = m_fixture.sql("SELECT * FROM chat_conversation");
        const auto marksBefore = m_fixture.sql("SELECT * FROM chat_timestamp");
        m_fixture.sql("CREATE TRIGGER refuse BEFORE INSERT ON chat_conversation WHEN NEW.chat_id = 'c-refused' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");

        QVERIFY_THROWS_EXCEPTION(DatabaseError, store.syncChatList2Db(reply(
                                                    {entry("0", "c1"), entry("1", "c3"), entry("1", "c-refused")},
                                                    "new-mark")));
        QCOMPARE(m_fixture.sql("SELECT * FROM chat_conversation"), tableBefore);
        QCOMPARE(m_fixture.sql("SELECT * FROM chat_timestamp"), marksBefore);
        QCOMPARE(store.getTimestamp(), QString("old-mark"));
    }

    // An entry the store cannot take is left out; the others and the new mark are merged.
    void aBadEntryIsSkipped_data()
    {
        QTest::addColumn<ChatInfoModel>("bad");
        QTest::newRow("creation time is not a date") << entry("1", "c9", "A", "", "last tuesday");
        QTest::newRow("null chat id in an add") << entry("1", QString(), "A");
        QTest::newRow("empty chat id in an add") << entry("1", "", "A");
        QTest::newRow("null chat id in a delete") << entry("0", QString(), "A");
    }
    void aBadEntryIsSkipped()
    {
        QFETCH(ChatInfoModel, bad);
        ChatConversationProvider store;
        store.syncChatList2Db(reply({entry("1", "c1"), entry("1", "c2")}, "old-mark"));
        const auto rows = store.syncChatList2Db(reply({entry("0", "c1"), bad, entry("1", "c3")}, "new-mark"));
        QStringList ids = chatIds(rows);
        ids.sort();
        QCOMPARE(ids, (QStringList{"c2", "c3"}));
        QCOMPARE(store.getTimestamp(), QString("new-mark"));
    }

    // A chat's own-key model and temperature live beside the database: a new process (a new store
    // over the same file) reads them back, and they go with the chat when it is deleted.
    void chatOptionsSurviveARestartAndGoWithTheChat()
    {
        ChatConversationProvider chats;
        chats.syncChatList2Db(reply({entry("1", "c1"), entry("1", "c2")}));
        DirectChatOptions chosen;
        chosen.model = "llama3:8b";
        chosen.temperature = 0.7;
        DirectChatOptions modelOnly;
        modelOnly.model = "norvo-dev-large";
        ChatOptionsStore().save("c1", chosen);
        ChatOptionsStore().save("c2", modelOnly);
        QCOMPARE(ChatOptionsStore().filePath(), QDir(m_fixture.documents()).filePath("norvo-chat-options.json"));

        const ChatOptionsStore afterRestart;
        QCOMPARE(afterRestart.optionsOf("c1"), chosen);
        QCOMPARE(afterRestart.optionsOf("c2"), modelOnly);
        QCOMPARE(afterRestart.optionsOf("unknown"), DirectChatOptions());

        chats.syncChatList2Db(reply({entry("0", "c1")}, "t2"));
        QCOMPARE(ChatOptionsStore().optionsOf("c1"), DirectChatOptions());
        QCOMPARE(ChatOptionsStore().optionsOf("c2"), modelOnly);
        // Back to the defaults: the chat has no entry left.
        ChatOptionsStore().save("c2", DirectChatOptions());
        QFile file(ChatOptionsStore().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("c2"));
    }

    void unusableStoredOptionsReadAsDefaults_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("hasTemperature");
        QTest::newRow("empty model, temperature too high")
            << QByteArray(R"({"chats":{"c1":{"model":"","temperature":2.5}}})") << true << "gpt-3.5-turbo" << false;
        QTest::newRow("temperature as text") << QByteArray(R"({"chats":{"c1":{"model":"m","temperature":"1"}}})")
                                             << true << "m" << false;
        QTest::newRow("not JSON") << QByteArray("{chats") << false << "" << false;
        QTest::newRow("not our file") << QByteArray(R"([1,2])") << false << "" << false;
    }

    void unusableStoredOptionsReadAsDefaults()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, readable);
        QFETCH(QString, model);
        QFETCH(bool, hasTemperature);
        ChatOptionsStore store;
        QFile out(store.filePath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(DatabaseError, store.optionsOf("c1"));
            // A change replaces a file of which nothing can be read.
            DirectChatOptions options;
            options.model = "after";
            store.save("c1", options);
            QCOMPARE(store.optionsOf("c1").model, QString("after"));
            return;
        }
        QCOMPARE(store.optionsOf("c1").model, model);
        QCOMPARE(store.optionsOf("c1").temperature.has_value(), hasTemperature);
    }

private:
    DatabaseFixture m_fixture;
};

QTEST_GUILESS_MAIN(ChatListStoreTest)
#include "tst_chat_list_store.moc"
