// The home screens' logic without a window: when the splash screen leaves, the tab rule, the
// desktop pane's chosen chat, and the chat list's synchronisation against a service fake.

#include "FakeNorvoService.h"

#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "pages/TextUtil.h"
#include "pages/chatlist/ChatListPageState.h"
#include "shell/DesktopHomePageState.h"
#include "shell/HomePageState.h"
#include "shell/SplashScreenState.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"
#include "startup/CacheManager.h"
#include "startup/LoginManager.h"
#include "startup/Platform.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

nlohmann::json chatEntry(const char *id, const char *name, const char *createTime = "2024-01-02 10:00:00")
{
    return {{"chatId", id}, {"chatName", name}, {"promptId", ""}, {"createTime", createTime}, {"type", "1"}};
}

FakeReply chatListReply(const nlohmann::json &entries, const char *timestamp)
{
    return FakeReply::ok({{"respCode", "1"}, {"respMsg", ""}, {"chatList", entries}, {"timestamp", timestamp}});
}

std::string sentMark(const FakeNorvoService &service)
{
    return service.requestsFor("syncChatList").constLast().json.value("timestamp", std::string());
}

QStringList chatIds(ChatListPageState &state)
{
    QStringList ids;
    for (const ChatConversationData &row : state.rows().rows())
        ids << row.chatId.value_or("NULL");
    return ids;
}

void signIn(const QString &userId)
{
    LoginManager::instance().saveUserId(userId);
    LoginManager::instance().saveToken(userId);
}

} // namespace

class TestHomeStates : public QObject {
    Q_OBJECT

private:
    FakeNorvoService service;
    QTemporaryDir documents;

private slots:
    void initTestCase()
    {
        QVERIFY(documents.isValid());
        qputenv("NORVO_DOCUMENTS_DIR", documents.path().toUtf8());
        qputenv("NORVO_SERVICE_URL", service.baseUrl().toUtf8());
        CacheManager::instance().initCache();
    }

    void init()
    {
        service.setHandler({});
        service.clearRequests();
        XRouter::router().resetForTesting();
        LoginManager::instance().saveUserId(QString());
        LoginManager::instance().saveToken(QString());
        Platform::instance().resetOverrides();
    }

    void splashWaitsForTheMinimumAndLeavesOnce_data()
    {
        QTest::addColumn<int>("replyDelayMs");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("earliestMs");
        QTest::newRow("fast answers wait for the minimum") << 50 << false << 600;
        QTest::newRow("fast answers, signed in") << 50 << true << 600;
        QTest::newRow("slow answer ends the wait") << 1000 << false << 1000;
        QTest::newRow("no answer: the maximum") << 1800 << true << 1400;
    }
    void splashWaitsForTheMinimumAndLeavesOnce()
    {
        QFETCH(int, replyDelayMs);
        QFETCH(bool, signedIn);
        QFETCH(int, earliestMs);
        if (signedIn)
            signIn("splash-user");
        service.setHandler([replyDelayMs](const ReceivedRequest &request) {
            FakeReply reply = request.endpoint() == "getUserInfo"
                ? FakeReply::ok({{"respCode", "1"}, {"respMsg", ""}, {"userName", "S"}, {"netEmail", "s@x.org"}})
                : FakeReply::ok({{"respCode", "1"}, {"respMsg", ""}});
            reply.delay = std::chrono::milliseconds(replyDelayMs);
            return reply;
        });
        SplashScreenState splash;
        splash.setTimes(600, 1400);
        QSignalSpy navigated(&splash, &SplashScreenState::navigatedChanged);
        QSignalSpy stack(&XRouter::router(), &XRouter::stackChanged);
        QElapsedTimer clock;
        clock.start();
        splash.start();
        QTRY_VERIFY_WITH_TIMEOUT(splash.navigated(), 5000);
        QVERIFY2(clock.elapsed() >= earliestMs - 20, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(XRouter::router().location(), QStringLiteral("/home"));
        // Every timer and the late answers have come and gone: still one departure.
        QTest::qWait(std::max(0, 2200 - int(clock.elapsed())));
        QCOMPARE(navigated.count(), 1);
        QCOMPARE(stack.count(), 1);
        QCOMPARE(service.requestsFor("getUserInfo").size(), signedIn ? 1 : 0);
    }

    void signedOutTabsOpenTheSignIn()
    {
        HomePageState home;
        QSignalSpy selected(&home, &HomePageState::currentIndexChanged);
        home.tapTab(1);
        QCOMPARE(home.currentIndex(), 0);
        QCOMPARE(XRouter::router().location(), QStringLiteral("/login"));
        home.tapTab(0);
        QCOMPARE(home.currentIndex(), 0);

        signIn("tabs-user");
        home.tapTab(2);
        QCOMPARE(home.currentIndex(), 2);
        home.changeTabBar(3); // ignored
        QCOMPARE(home.currentIndex(), 2);
        // Signing out brings the chat list back.
        EventBusUtil::getInstance().post(LoginEvent(false));
        QTRY_COMPARE(home.currentIndex(), 0);
    }

    void desktopPaneFollowsChoicesAndSignIns()
    {
        DesktopHomePageState desktop;
        ChatListModel *model = desktop.chatListModel();
        QVERIFY(!model->hasChat());
        const QVariantMap chat{{"uuid", "c1"}, {"chatName", "One"}};
        EventBusUtil::getInstance().post(ChatListEvent(chat));
        QTRY_VERIFY(model->hasChat());
        const int firstChoice = model->choice();
        EventBusUtil::getInstance().post(ChatListEvent(chat)); // the same chat again: a new screen
        QTRY_VERIFY(model->choice() > firstChoice);
        EventBusUtil::getInstance().post(LoginEvent(true));
        QTRY_VERIFY(!model->hasChat());
    }

    void chatListKeepsRowsUntilAMergeSucceeds()
    {
        signIn("list-user");
        service.setReply("syncChatList",
                         chatListReply({chatEntry("c1", "Alpha", "2024-01-01 10:00:00"), chatEntry("c2", "Beta")}, "t1"));
        ChatListPageState state;
        QAbstractItemModelTester tester(state.chats(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(state.firstLoad()); // blank until the service answers
        QTRY_VERIFY(!state.firstLoad());
        QCOMPARE(chatIds(state), (QStringList{"c2", "c1"}));
        QVERIFY(!state.syncing());
        QCOMPARE(sentMark(service), std::string());

        // A reply that the store refuses (a creation time that is no date): the rows stay.
        service.setReply("syncChatList", chatListReply(nlohmann::json::array({chatEntry("c3", "Gamma", "not a date")}), "t2"));
        state.syncChatList();
        QTRY_COMPARE(service.requestsFor("syncChatList").size(), 2);
        QTRY_VERIFY(!state.syncing());
        QCOMPARE(chatIds(state), (QStringList{"c2", "c1"}));
        QCOMPARE(sentMark(service), std::string("t1"));

        // No result at all: the rows stay too.
        service.setReply("syncChatList", FakeReply::raw(500, "down"));
        state.syncChatList();
        QTRY_COMPARE(service.requestsFor("syncChatList").size(), 3);
        QTRY_VERIFY(!state.syncing());
        QCOMPARE(chatIds(state), (QStringList{"c2", "c1"}));

        // A tab other than the list records the tab and does not synchronise.
        EventBusUtil::getInstance().post(TabBarSelectEvent(1));
        QTRY_COMPARE(state.currentTab(), 1);
        QTest::qWait(100);
        QCOMPARE(service.requestsFor("syncChatList").size(), 3);
    }

    void chatListSignedOutShowsEmptyAndAsksNothing()
    {
        ChatListPageState state;
        QVERIFY(!state.firstLoad());
        QVERIFY(state.empty());
        state.addChat();
        QCOMPARE(XRouter::router().location(), QStringLiteral("/login"));
        QTest::qWait(50);
        QCOMPARE(service.requestsFor("syncChatList").size(), 0);
    }

    void openingAChatDependsOnTheLayout()
    {
        signIn("open-user");
        service.setReply("syncChatList", chatListReply(nlohmann::json::array({chatEntry("c9", "Nine")}), "t9"));
        ChatListPageState state;
        QTRY_VERIFY(!state.firstLoad());
        QCOMPARE(state.rows().rowCount(), 1);

        Platform::instance().overrideOperatingSystem("android");
        Platform::instance().overrideWindowSize(QSizeF(390, 844));
        state.open(0);
        QVERIFY(XRouter::router().location().startsWith("/chat?"));
        QVERIFY(!state.selectedChatId());

        Platform::instance().overrideOperatingSystem("linux");
        DesktopHomePageState desktop;
        state.open(0);
        QCOMPARE(state.selectedChatId(), std::optional<QString>("c9"));
        QTRY_VERIFY(desktop.chatListModel()->hasChat());
        QCOMPARE(desktop.chatListModel()->params().value("uuid").toString(), "c9");
        QCOMPARE(desktop.chatListModel()->params().value("maxTokens").toString(), "1000");
        QCOMPARE(state.chats()->index(0, 0).data(ChatListRows::SelectedRole).toBool(), true);
        QCOMPARE(state.chats()->index(0, 0).data(ChatListRows::InitialRole).toString(), "N");
    }

    void breakWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("broken");
        const QChar z(0x200B);
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("ascii") << "ab" << QString(" a") + z + "b" + z;
        QTest::newRow("surrogate pair stays whole") << QString::fromUtf8("😀x") << QString::fromUtf8(" 😀") + z + "x" + z;
    }
    void breakWord()
    {
        QFETCH(QString, text);
        QFETCH(QString, broken);
        QCOMPARE(TextUtil::breakWord(text), broken);
    }
};

QTEST_MAIN(TestHomeStates)
#include "tst_home_states.moc"
