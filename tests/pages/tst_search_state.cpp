// The search screen's logic without a window: snippets (matches marked, the message's own text
// escaped, a window around the first match), grouping by chat, the typing pause, and the route
// parameters that open a chat at the hit.

#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "database/ChatDBManager.h"
#include "database/MessageProvider.h"
#include "pages/chatlist/ChatSearchState.h"
#include "pages/chatlist/SearchSnippet.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Markup expected around each matched span. The colour is the one passed to SearchSnippet::html in
// snippets(), and QCOMPARE checks the text exactly, so the two must agree.
const QString mark = QStringLiteral("<b><font color=\"#337BF6\">%1</font></b>");

// Builds a hit whose text equals its message id, so the order of grouped hits can be read straight
// from msgId.
SearchHit hit(const QString &chatId, const QString &msgId)
{
    SearchHit found;
    found.chatId = chatId;
    found.msgId = msgId;
    found.text = msgId;
    return found;
}

} // namespace

class SearchStateTest : public QObject {
    Q_OBJECT

private:
    // Temporary folder that holds the documents folder and preferences.ini for the typing-pause
    // test. It is removed with the test object.
    QTemporaryDir m_home;

private slots:
    // The last four rows fix the window size. 100 x's plus " needle" is 107 characters and comes
    // back whole. Longer texts are cut to 140 characters around the first match, such as 23 x's
    // and a space before "needle" and a space and 109 x's after it, with an ellipsis on each cut
    // side.
    void snippets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QString>("snippet");
        QTest::newRow("one match") << "find the needle here" << QStringList{"needle"}
                                   << "find the " + mark.arg("needle") + " here";
        QTest::newRow("any case, every occurrence") << "Wall and wall" << QStringList{"wall"}
                                                    << mark.arg("Wall") + " and " + mark.arg("wall");
        // The spans abcd (0–3) and cdef (2–5) overlap, so they come back as one mark over 0–5
        // instead of nested tags.
        QTest::newRow("overlapping terms merge") << "abcdef" << QStringList{"abcd", "cdef"} << mark.arg("abcdef");
        QTest::newRow("markup in the message is text") << "<b>x</b> & y" << QStringList{"y"}
                                                       << "&lt;b&gt;x&lt;/b&gt; &amp; " + mark.arg("y");
        // The term is found in the raw text, and the matched text is then escaped inside the mark.
        QTest::newRow("a term with markup characters") << "a <tag> b" << QStringList{"<tag>"}
                                                       << "a " + mark.arg("&lt;tag&gt;") + " b";
        QTest::newRow("line breaks become spaces") << "one\n\ntwo" << QStringList{"two"} << "one " + mark.arg("two");
        QTest::newRow("Chinese") << "长城有多长" << QStringList{"长城"} << mark.arg("长城") + "有多长";
        const QString lead = QString("x").repeated(100);
        QTest::newRow("short text whole") << lead + " needle" << QStringList{"needle"}
                                          << lead + " " + mark.arg("needle");
        QTest::newRow("cut before the match") << lead + lead + " needle" << QStringList{"needle"}
                                              << "…" + QString("x").repeated(133) + " " + mark.arg("needle");
        QTest::newRow("match in the middle") << lead + lead + " needle " + lead + lead << QStringList{"needle"}
                                             << "…" + QString("x").repeated(23) + " " + mark.arg("needle") + " "
                + QString("x").repeated(109) + "…";
        QTest::newRow("cut after the window") << "needle " + lead + lead << QStringList{"needle"}
                                              << mark.arg("needle") + " " + QString("x").repeated(133) + "…";
    }
    void snippets()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, terms);
        QFETCH(QString, snippet);
        QCOMPARE(SearchSnippet::html(text, terms, "#337BF6"), snippet);
    }

    void groupsByChatNewestFirst()
    {
        // Hits of one chat end up together. Chats keep the order of their first hit, and hits keep
        // their given order within a chat: b3, b1, then a2, a0, then c1.
        const std::vector<SearchHit> grouped =
            SearchResultRows::groupedByChat({hit("b", "b3"), hit("a", "a2"), hit("b", "b1"), hit("c", "c1"), hit("a", "a0")});
        QStringList order;
        for (const SearchHit &found : grouped)
            order << found.msgId;
        QCOMPARE(order, (QStringList{"b3", "b1", "a2", "a0", "c1"}));

        SearchResultRows rows;
        // The tester checks the model's signals and indexes on each setHits reset during this
        // test.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.setHits({hit("b", "b3"), hit("a", "a2"), hit("b", "b1")}, {"b"});
        QCOMPARE(rows.rowCount(), 3);
        QList<bool> firsts;
        for (int row = 0; row < 3; ++row)
            firsts << rows.data(rows.index(row), SearchResultRows::FirstInChatRole).toBool();
        // Only the first row of each chat's run carries FirstInChatRole: b3 opens chat b, b1
        // follows it, and a2 opens chat a.
        QCOMPARE(firsts, (QList<bool>{true, false, true}));
        rows.setHits({}, {});
        QCOMPARE(rows.rowCount(), 0);
    }

    void searchesAfterTheTypingPauseAndOpensTheChatAtTheHit()
    {
        // Both the documents folder and the preferences file are put under m_home before any chat
        // or message is stored.
        qputenv("NORVO_DOCUMENTS_DIR", m_home.path().toUtf8());
        CacheManager::instance().initCache(m_home.filePath("preferences.ini"));
        LoginManager::instance().saveUserId("user-1");
        ChatConversationCompanion chat;
        chat.chatId = QStringLiteral("c1");
        chat.chatName = QStringLiteral("Notes");
        // Same user id as the one saved above.
        chat.userId = QStringLiteral("user-1");
        CacheManager::instance().db()->chatConversation().insert(chat);
        ChatMessage message;
        message.author.id = QStringLiteral("111");
        message.id = QStringLiteral("m1");
        message.text = QStringLiteral("remember the milk");
        MessageProvider("c1").insertMessage(message, {});

        std::optional<QVariantMap> opened;
        // The callback merges the focus parameters handed over by open() with the row's chat id.
        // It keeps them so the route can be checked without a router.
        ChatSearchState search([&opened](const ChatConversationData &row, const QVariantMap &focus) {
            QVariantMap params = focus;
            params.insert("chatId", row.chatId.value_or(QString()));
            opened = params;
        });
        QAbstractItemModelTester tester(search.results(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy searched(&search, &ChatSearchState::resultsChanged);
        search.setQuery("mil");
        search.setQuery("milk");
        // Two quick setQuery calls show no rows until the pause has passed. Then a single search
        // runs for the last query, so resultsChanged fires once.
        QCOMPARE(search.results()->rowCount(), 0); // nothing while typing goes on
        QTRY_COMPARE(search.results()->rowCount(), 1);
        QCOMPARE(searched.count(), 1); // one search for the two keys
        QVERIFY(!search.noResults());

        search.open(0);
        QVERIFY(opened);
        QCOMPARE(opened->value("chatId").toString(), QString("c1"));
        QCOMPARE(opened->value("focusMsgId").toString(), QString("m1"));
        // Besides the message id, the route carries a row id, here "1" for the single stored
        // message.
        QCOMPARE(opened->value("focusRowId").toString(), QString("1"));

        search.setQuery("bread");
        // A query with no match sets noResults once the pause passes. clear() then leaves the
        // search inactive and resets noResults to false.
        QTRY_VERIFY(search.noResults());
        search.clear();
        QVERIFY(!search.active());
        QVERIFY(!search.noResults());
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test, in the order
// they are declared.
QTEST_MAIN(SearchStateTest)
#include "tst_search_state.moc"
