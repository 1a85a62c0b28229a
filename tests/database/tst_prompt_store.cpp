/*
 * Tests how PromptProvider merges a server reply of prompts into the prompt_list table, the static
 * PromptProvider::promptList and the "prompt" mark in chat_timestamp. Each entry's type picks the
 * action: "1" adds or updates, "2" changes a known prompt, "0" deletes, and any other type is
 * ignored. The tests also check that a failed merge changes nothing, that clearing and signing out
 * empty only the prompt store, and that CacheProvider hands out stores by mode. Because promptList
 * is static and shared by every provider, init resets it together with the database before each
 * test.
 */
#include "DatabaseFixture.h"

#include "core/CacheProvider.h"
#include "database/ChatConversationProvider.h"
#include "database/ChatDBManager.h"
#include "database/DatabaseError.h"
#include "database/MessageProvider.h"
#include "database/PromptProvider.h"

#include <QTest>

namespace {

// The type argument only steers the merge: a stored prompt comes back with null type and isUsed.
// Description and content are derived from the id, so "p1" gives "desc p1" and "content p1".
PromptInfo prompt(const QString &type, const QString &promptId, const QString &title = "T")
{
    return PromptInfo{promptId, title, "desc " + promptId, "7", "content " + promptId, type, ""};
}

// The timestamp becomes the provider's prompt mark only when the whole merge succeeds.
PromptInfoModel reply(QList<PromptInfo> prompts, const QString &timestamp = "pt1")
{
    return PromptInfoModel{std::move(prompts), timestamp};
}

// Keeps the list's order, so comparisons also check the order prompts are listed in.
QStringList promptIds(const QList<PromptInfo> &prompts)
{
    QStringList ids;
    for (const PromptInfo &info : prompts)
        ids << info.promptId;
    return ids;
}

} // namespace

class PromptStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Without clearing the static list, prompts from an earlier test would still be listed
        // even though the database was reset.
        m_fixture.reset();
        PromptProvider::promptList.clear();
    }

    void aNewPromptIsAddedAndListed()
    {
        PromptProvider store;
        store.syncPromptList2Db(reply({prompt("1", "p1")}));
        QCOMPARE(promptIds(PromptProvider::promptList), QStringList{"p1"});
        const PromptInfo stored = PromptProvider::promptList.front();
        QCOMPARE(stored.promptTitle, QString("T"));
        QCOMPARE(stored.promptContent, QString("content p1"));
        QCOMPARE(stored.promptNum, QString("7"));
        // Neither field is kept from the reply, so both read back as null rather than empty.
        QVERIFY(stored.type.isNull());
        QVERIFY(stored.isUsed.isNull());
        QCOMPARE(store.getTimestamp(), QString("pt1"));
    }

    void aChangedPromptKeepsItsPlace()
    {
        PromptProvider store;
        store.syncPromptList2Db(reply({prompt("1", "p1")}));
        store.syncPromptList2Db(reply({prompt("1", "p2")}));
        const QString created = m_fixture.sqlValue("SELECT createTime FROM prompt_list WHERE prompt_id = 'p1'");
        // p2 was added after p1 and is listed before it.
        QCOMPARE(promptIds(PromptProvider::promptList), (QStringList{"p2", "p1"}));

        // A type "1" entry for the known p1 updates it just as type "2" does for p2, and the table
        // still holds only two rows.
        store.syncPromptList2Db(reply({prompt("1", "p1", "New title"), prompt("2", "p2", "Also new")}));
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM prompt_list"), QString("2"));
        QCOMPARE(m_fixture.sqlValue("SELECT createTime FROM prompt_list WHERE prompt_id = 'p1'"), created);
        QCOMPARE(promptIds(PromptProvider::promptList), (QStringList{"p2", "p1"}));
        QCOMPARE(store.getPromptById("p1").promptTitle, QString("New title"));
        QCOMPARE(store.getPromptById("p2").promptTitle, QString("Also new"));
    }

    void changesAndDeletions_data()
    {
        QTest::addColumn<QList<PromptInfo>>("entries");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("type 2 of an unknown prompt adds nothing") << QList<PromptInfo>{prompt("2", "new")}
                                                                 << QStringList{"p1"};
        // An add followed by a delete of the same id in one reply cancels out.
        QTest::newRow("1 then 0 leaves no row") << QList<PromptInfo>{prompt("1", "new"), prompt("0", "new")}
                                                << QStringList{"p1"};
        // An unknown type and an empty type are both ignored.
        QTest::newRow("other types are ignored") << QList<PromptInfo>{prompt("3", "new"), prompt("", "x")}
                                                 << QStringList{"p1"};
    }
    void changesAndDeletions()
    {
        QFETCH(QList<PromptInfo>, entries);
        QFETCH(QStringList, remaining);
        PromptProvider store;
        store.syncPromptList2Db(reply({prompt("1", "p1")}));
        store.syncPromptList2Db(reply(entries));
        // The database query and the static list must agree after every merge.
        QCOMPARE(promptIds(store.getUserPromptList()), remaining);
        QCOMPARE(promptIds(PromptProvider::promptList), remaining);
    }

    void deletingTheLastPromptResetsTheMark()
    {
        PromptProvider store;
        store.syncPromptList2Db(reply({prompt("1", "p1")}, "pt1"));
        // Removing the only prompt sets the mark to an empty string instead of "pt2", while the
        // mark's row stays.
        store.syncPromptList2Db(reply({prompt("0", "p1")}, "pt2"));
        QVERIFY(PromptProvider::promptList.isEmpty());
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM prompt_list"), QString("0"));
        QCOMPARE(m_fixture.sql("SELECT timestamp FROM chat_timestamp WHERE timestamp_type = 'prompt'"),
                 QList<QStringList>{{""}});
    }

    void anUnknownPromptIdGivesAllNullFields()
    {
        // An unknown id gives a default PromptInfo whose strings are null, not empty.
        const PromptInfo info = PromptProvider().getPromptById("missing");
        QVERIFY(info.promptId.isNull());
        QVERIFY(info.promptTitle.isNull());
        QVERIFY(info.promptDesc.isNull());
        QVERIFY(info.promptContent.isNull());
        QVERIFY(info.promptNum.isNull());
    }

    void aFailedMergeKeepsTableMarkAndList()
    {
        PromptProvider store;
        store.syncPromptList2Db(reply({prompt("1", "p1")}, "old-mark"));
        const auto before = m_fixture.sql("SELECT * FROM prompt_list");
        // The trigger aborts only the insert of "p-refused". Because "p2" comes first in the same
        // reply, this shows that the merge is rolled back as a whole.
        m_fixture.sql("CREATE TRIGGER refuse BEFORE INSERT ON prompt_list WHEN NEW.prompt_id = 'p-refused' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 store.syncPromptList2Db(reply({prompt("1", "p2"), prompt("1", "p-refused")}, "new-mark")));
        QCOMPARE(m_fixture.sql("SELECT * FROM prompt_list"), before);
        QCOMPARE(store.getTimestamp(), QString("old-mark"));
        QCOMPARE(promptIds(PromptProvider::promptList), QStringList{"p1"});
    }

    void anEntryWithoutPromptIdIsSkipped_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("deletion") << "0";
        QTest::newRow("addition") << "1";
        QTest::newRow("change") << "2";
    }
    void anEntryWithoutPromptIdIsSkipped()
    {
        QFETCH(QString, type);
        PromptProvider store;
        store.syncPromptList2Db(reply({prompt("1", "p1")}, "old-mark"));
        // Entries with a null or an empty id are skipped whatever their type, while p2 and p3
        // around them are still merged. That leaves three prompts and the new mark.
        store.syncPromptList2Db(reply({prompt("1", "p2"), prompt(type, QString()), prompt(type, ""), prompt("1", "p3")},
                                      "new-mark"));
        QCOMPARE(promptIds(PromptProvider::promptList).size(), 3);
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM prompt_list WHERE prompt_id IS NULL OR prompt_id = ''"),
                 QString("0"));
        QCOMPARE(store.getTimestamp(), QString("new-mark"));
    }

    void clearPromptEmptiesPromptsAndBothMarks()
    {
        PromptProvider store;
        store.syncPromptList2Db(reply({prompt("1", "p1")}));
        ChatConversationProvider chats;
        // A chat mark is stored first, so that clearPrompt can be seen to empty it along with the
        // prompt mark.
        chats.syncChatList2Db(SyncChatListModel{{ChatInfoModel{"c1", "A", "", "", "1"}}, "chat-mark"});
        store.clearPrompt();
        QVERIFY(PromptProvider::promptList.isEmpty());
        QVERIFY(store.getUserPromptList().isEmpty());
        QCOMPARE(store.getTimestamp(), QString(""));
        QCOMPARE(chats.getTimestamp(), QString(""));
        QCOMPARE(chats.syncChatList2Db(std::nullopt).size(), std::size_t(1)); // chats stay
    }

    void signOutEmptiesThePromptStoreAndKeepsChats()
    {
        PromptProvider().syncPromptList2Db(reply({prompt("1", "p1")}));
        ChatConversationProvider().syncChatList2Db(SyncChatListModel{{ChatInfoModel{"c1", "A", "", "", "1"}}, "m"});
        MessageProvider("c1").insertMessage(ChatMessage{{"111"}, {}, "m1", {}, ChatMessageType::text, "hi"}, "hi");

        bool signedOut = false;
        // The callback runs later on the event loop, which QTRY_VERIFY keeps turning until it has
        // run. Afterwards prompts and every mark are gone, while conversations and messages
        // remain.
        LoginManager::instance().clearSession([&signedOut] { signedOut = true; });
        QTRY_VERIFY(signedOut);
        QVERIFY(PromptProvider::promptList.isEmpty());
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM prompt_list"), QString("0"));
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM chat_timestamp"), QString("0"));
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM chat_conversation"), QString("1"));
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM chat_detail"), QString("1"));
    }

    void cacheProviderHandsOutNewStores()
    {
        const auto first = CacheProvider::of(CacheProviderMode::prompt);
        const auto second = CacheProvider::of(CacheProviderMode::prompt);
        // Each call builds a new object rather than returning a shared one.
        QVERIFY(first.get() != second.get());
        QVERIFY(dynamic_cast<PromptProvider *>(first.get()));
        QVERIFY(dynamic_cast<ChatConversationProvider *>(CacheProvider::of(CacheProviderMode::chatConversation).get()));
        const auto basic = CacheProvider::of(CacheProviderMode::basicSpConfig);
        // The basicSpConfig mode still yields a provider, just not a prompt store.
        QVERIFY(basic && !dynamic_cast<PromptProvider *>(basic.get()));
    }

private:
    // Holds the test database; init resets it before every test.
    DatabaseFixture m_fixture;
};

QTEST_GUILESS_MAIN(PromptStoreTest)
#include "tst_prompt_store.moc"
