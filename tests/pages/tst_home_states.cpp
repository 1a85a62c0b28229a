// The home screens' logic without a window: when the splash screen leaves, the tab rule, the
// desktop pane's chosen chat, and the chat list's synchronisation against a service fake.

#include "FakeNorvoService.h"

#include "core/CacheManager.h"
#include "core/KVMemoryCache.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "database/PromptProvider.h"
#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "pages/TextUtil.h"
#include "pages/chatlist/ChatListPageState.h"
#include "shell/DesktopHomePageState.h"
#include "shell/HomePageState.h"
#include "shell/SplashScreenState.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Builds one chat entry in the shape of a syncChatList reply, every value a string; tests pass an
// earlier or later creation time only where row order matters, since the list shows newer chats
// first.
nlohmann::json chatEntry(const char *id, const char *name, const char *createTime = "2024-01-02 10:00:00")
{
    return {{"chatId", id}, {"chatName", name}, {"promptId", ""}, {"createTime", createTime}, {"type", "1"}};
}

// Wraps the entries in a successful reply whose respCode is "1" and whose "timestamp" is the mark
// that the client stores and sends with its next synchronisation.
FakeReply chatListReply(const nlohmann::json &entries, const char *timestamp)
{
    return FakeReply::ok({{"respCode", "1"}, {"respMsg", ""}, {"chatList", entries}, {"timestamp", timestamp}});
}

// Reads the mark carried by the most recent syncChatList request, or an empty string when the body
// has no "timestamp"; constLast needs at least one recorded request, so call it only after a
// synchronisation has been sent.
std::string sentMark(const FakeNorvoService &service)
{
    return service.requestsFor("syncChatList").constLast().json.value("timestamp", std::string());
}

// Row ids in display order; a row without a chat id shows as "NULL", so a missing id still appears
// in a list comparison.
QStringList chatIds(ChatListPageState &state)
{
    QStringList ids;
    for (const ChatListRow &row : state.rows().rows())
        ids << row.chatId.value_or("NULL");
    return ids;
}

// The same string serves as user id and token; init clears both, so each test starts signed out
// until it calls this.
void signIn(const QString &userId)
{
    LoginManager::instance().saveUserId(userId);
    LoginManager::instance().saveToken(userId);
}

// Runs one synchronisation and waits until its answer has been handled. With rows on screen the
// list shows no syncing mark, so "not syncing" holds before the answer arrives; the `changed` the
// answer emits is what ends the wait.
bool syncAndWaitForTheAnswer(ChatListPageState &state)
{
    // The spy is attached before the call so that a `changed` emitted during syncChatList itself
    // is still counted.
    QSignalSpy answered(&state, &ChatListPageState::changed);
    state.syncChatList();
    // qWaitFor gives up after its default five seconds and returns false, which the callers'
    // QVERIFY reports as a failure.
    return QTest::qWaitFor([&answered] { return !answered.isEmpty(); });
}

} // namespace

// QtTest runs each private slot in turn, calling init before every one; the fake service and the
// documents directory are created once and shared by all of them.
class TestHomeStates : public QObject {
    Q_OBJECT

private:
    // One fake serves the whole run because its URL goes into the environment once, so init resets
    // its handler and its request log instead of replacing it.
    FakeNorvoService service;
    // Temporary documents directory, removed along with the test object.
    QTemporaryDir documents;

private slots:
    void initTestCase()
    {
        QVERIFY(documents.isValid());
        // Both variables are set before initCache runs, so anything read during initialisation
        // already sees the temporary directory and the fake's URL.
        qputenv("NORVO_DOCUMENTS_DIR", documents.path().toUtf8());
        qputenv("NORVO_SERVICE_URL", service.baseUrl().toUtf8());
        CacheManager::instance().initCache();
    }

    void init()
    {
        // Drops the handler the previous test installed and forgets its requests, so counts such
        // as requestsFor(...).size() start from zero.
        service.setHandler({});
        service.clearRequests();
        // Router location, sign-in and platform overrides are reset so no test depends on where
        // another left the app.
        XRouter::router().resetForTesting();
        LoginManager::instance().saveUserId(QString());
        LoginManager::instance().saveToken(QString());
        Platform::instance().resetOverrides();
    }

    void splashWaitsForTheMinimumAndLeavesOnce_data()
    {
        // replyDelayMs delays every fake answer, and earliestMs is the shortest time the splash
        // may take before it leaves.
        QTest::addColumn<int>("replyDelayMs");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("earliestMs");
        // With minimum 600 and maximum 1400: a 50 ms answer still waits until 600, a 1000 ms
        // answer ends the wait at 1000, and an 1800 ms answer is cut off at the 1400 maximum.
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
        // Only a signed-in splash asks for getUserInfo, which the last check counts as 1 or 0.
        if (signedIn)
            signIn("splash-user");
        // getUserInfo gets user data, every other endpoint a bare success, and every answer is
        // delayed by the row's delay.
        service.setHandler([replyDelayMs](const ReceivedRequest &request) {
            FakeReply reply = request.endpoint() == "getUserInfo"
                ? FakeReply::ok({{"respCode", "1"}, {"respMsg", ""}, {"userName", "S"}, {"netEmail", "s@x.org"}})
                : FakeReply::ok({{"respCode", "1"}, {"respMsg", ""}});
            reply.delay = std::chrono::milliseconds(replyDelayMs);
            return reply;
        });
        SplashScreenState splash;
        // Minimum and maximum stay time in milliseconds, matching the data rows above.
        splash.setTimes(600, 1400);
        // Both spies count departures: one through the splash's own flag and one through the
        // router's stack.
        QSignalSpy navigated(&splash, &SplashScreenState::navigatedChanged);
        QSignalSpy stack(&XRouter::router(), &XRouter::stackChanged);
        QElapsedTimer clock;
        clock.start();
        splash.start();
        QTRY_VERIFY_WITH_TIMEOUT(splash.navigated(), 5000);
        // 20 ms of slack allows for timer imprecision; on failure the message shows the measured
        // time.
        QVERIFY2(clock.elapsed() >= earliestMs - 20, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(XRouter::router().location(), QStringLiteral("/home"));
        // Every timer and the late answers have come and gone: still one departure.
        QTest::qWait(std::max(0, 2200 - int(clock.elapsed())));
        QCOMPARE(navigated.count(), 1);
        QCOMPARE(stack.count(), 1);
        QCOMPARE(service.requestsFor("getUserInfo").size(), signedIn ? 1 : 0);
    }

    // The configuration answers after the splash screen has gone home (and been destroyed): the
    // answer is still stored and the account is still loaded, so an own-key user chats with the
    // own key.
    void aLateConfigurationIsStillStoredAndFollowedUp()
    {
        signIn("late-user");
        LoginManager::instance().clear();
        // useStream is cached as "0" first, so a later "1" can only come from the late appConfig
        // answer.
        AppConfig before;
        before.useStream = QStringLiteral("0");
        KVMemoryCache::instance().put(before);
        // appConfig answers after 600 ms, well past the splash's 50 ms maximum, so the splash
        // leaves first; getUserInfo carries tokenUseType "2" with a bound key, and any other
        // request gets an empty prompt list.
        service.setHandler([](const ReceivedRequest &request) {
            if (request.endpoint() == "appConfig") {
                FakeReply late = FakeReply::ok({{"useStream", "1"}});
                late.delay = 600ms;
                return late;
            }
            if (request.endpoint() == "getUserInfo")
                return FakeReply::ok({{"tokenUseType", "2"}, {"userBindAppKey", "sk-own"}, {"userName", "L"}});
            return FakeReply::ok({{"promptList", nlohmann::json::array()}, {"timestamp", ""}});
        });
        {
            SplashScreenState splash;
            splash.setTimes(10, 50);
            splash.start();
            QTRY_VERIFY(splash.navigated());
            // At departure only appConfig has been asked; getUserInfo follows its answer.
            QCOMPARE(service.requestsFor("appConfig").size(), 1);
            QCOMPARE(service.requestsFor("getUserInfo").size(), 0);
        }
        // Each follow-up (user info, prompt sync, key) is awaited with QTRY, since all of them
        // happen after the splash object no longer exists.
        QTRY_COMPARE(service.requestsFor("getUserInfo").size(), 1);
        QCOMPARE(KVMemoryCache::instance().get()->useStream, std::optional<QString>("1"));
        QTRY_COMPARE(service.requestsFor("syncPrompts").size(), 1);
        QTRY_COMPARE(LoginManager::instance().getUsedChatGptKey(), QString("sk-own"));
    }

    void signedOutTabsOpenTheSignIn()
    {
        // Signed out, only tab 0 may be chosen; tapping another tab routes to /login and leaves
        // the index at 0.
        HomePageState home;
        QSignalSpy selected(&home, &HomePageState::currentIndexChanged);
        home.tapTab(1);
        QCOMPARE(home.currentIndex(), 0);
        QCOMPARE(XRouter::router().location(), QStringLiteral("/login"));
        home.tapTab(0);
        QCOMPARE(home.currentIndex(), 0);

        signIn("tabs-user");
        // Once signed in, the tapped tab is selected.
        home.tapTab(2);
        QCOMPARE(home.currentIndex(), 2);
        home.changeTabBar(3); // ignored
        QCOMPARE(home.currentIndex(), 2);
        // Signing out brings the chat list back.
        EventBusUtil::getInstance().post(LoginEvent(false));
        // QTRY because the event may reach the page state only after the event loop runs.
        QTRY_COMPARE(home.currentIndex(), 0);
    }

    void desktopPaneFollowsChoicesAndSignIns()
    {
        // The desktop pane's model starts with no chat and picks one up from a ChatListEvent
        // carrying its uuid.
        DesktopHomePageState desktop;
        ChatListModel *model = desktop.chatListModel();
        QVERIFY(!model->hasChat());
        const QVariantMap chat{{"uuid", "c1"}, {"chatName", "One"}};
        EventBusUtil::getInstance().post(ChatListEvent(chat));
        QTRY_VERIFY(model->hasChat());
        // choice grows on every ChatListEvent, even for the same chat, which is how a repeat open
        // is told apart from no change.
        const int firstChoice = model->choice();
        EventBusUtil::getInstance().post(ChatListEvent(chat)); // the same chat again: a new screen
        QTRY_VERIFY(model->choice() > firstChoice);
        // A sign-in event clears the chosen chat.
        EventBusUtil::getInstance().post(LoginEvent(true));
        QTRY_VERIFY(!model->hasChat());
    }

    void chatListKeepsRowsUntilAMergeSucceeds()
    {
        signIn("list-user");
        // c1 is given an earlier creation time than c2's default, so the expected order c2, c1
        // shows newest first.
        service.setReply("syncChatList",
                         chatListReply({chatEntry("c1", "Alpha", "2024-01-01 10:00:00"), chatEntry("c2", "Beta")}, "t1"));
        ChatListPageState state;
        // The tester checks the model's consistency on every change for as long as it lives and
        // reports breaches as QtTest failures.
        QAbstractItemModelTester tester(state.chats(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(state.firstLoad()); // blank until the service answers
        QTRY_VERIFY(!state.firstLoad());
        QCOMPARE(chatIds(state), (QStringList{"c2", "c1"}));
        QVERIFY(!state.syncing());
        // The first request carries an empty mark because no reply has been stored yet.
        QCOMPARE(sentMark(service), std::string());

        // A reply whose only entry the store cannot take (a creation time that is no date): the
        // rows stay, the entry is left out, and the mark moves on.
        service.setReply("syncChatList", chatListReply(nlohmann::json::array({chatEntry("c3", "Gamma", "not a date")}), "t2"));
        QVERIFY(syncAndWaitForTheAnswer(state));
        QTRY_COMPARE(service.requestsFor("syncChatList").size(), 2);
        QTRY_VERIFY(!state.syncing());
        QCOMPARE(chatIds(state), (QStringList{"c2", "c1"}));
        // The second request carries t1, the mark from the first reply.
        QCOMPARE(sentMark(service), std::string("t1"));

        // No result at all: the rows stay too.
        service.setReply("syncChatList", FakeReply::raw(500, "down"));
        QVERIFY(syncAndWaitForTheAnswer(state));
        QTRY_COMPARE(service.requestsFor("syncChatList").size(), 3);
        QTRY_VERIFY(!state.syncing());
        QCOMPARE(chatIds(state), (QStringList{"c2", "c1"}));
        // The third request carries t2, so the reply whose only entry was rejected still stored
        // its mark.
        QCOMPARE(sentMark(service), std::string("t2"));

        // A tab other than the list records the tab and does not synchronise.
        EventBusUtil::getInstance().post(TabBarSelectEvent(1));
        QTRY_COMPARE(state.currentTab(), 1);
        // Leaves time for any synchronisation the tab change might start, before checking that
        // none was sent.
        QTest::qWait(100);
        QCOMPARE(service.requestsFor("syncChatList").size(), 3);
    }

    // A reply without "timestamp" stores "" as the mark, so the next synchronisation asks for
    // everything; an entry without "chatId" (or with a creation time that is no date) is left out
    // and cannot hold back the entries beside it, nor any later synchronisation.
    void chatListSyncTakesTheRepliesDefaults()
    {
        signIn("defaults-user");
        // The first reply stores m1 as the mark.
        service.setReply("syncChatList", chatListReply(nlohmann::json::array({chatEntry("d1", "One")}), "m1"));
        ChatListPageState state;
        QTRY_VERIFY(!state.firstLoad());
        QCOMPARE(chatIds(state), QStringList{"d1"});

        nlohmann::json noChatId = chatEntry("x", "No id");
        noChatId.erase("chatId");
        // This reply has no "timestamp", and of its three entries only d2 is valid: one lacks
        // chatId and one has an unparseable creation time.
        service.setReply("syncChatList",
                         FakeReply::ok({{"respCode", "1"},
                                        {"chatList", {noChatId, chatEntry("d2", "Two", "2024-01-03 10:00:00"),
                                                      chatEntry("d3", "Bad time", "someday")}}}));
        QVERIFY(syncAndWaitForTheAnswer(state));
        QTRY_COMPARE(service.requestsFor("syncChatList").size(), 2);
        QTRY_VERIFY(!state.syncing());
        // d2 is kept although the entries on either side of it were rejected.
        QCOMPARE(chatIds(state), (QStringList{"d2", "d1"}));

        service.setReply("syncChatList", chatListReply(nlohmann::json::array({chatEntry("d4", "Four", "2024-01-04 10:00:00")}), "m4"));
        QVERIFY(syncAndWaitForTheAnswer(state));
        QTRY_COMPARE(service.requestsFor("syncChatList").size(), 3);
        QTRY_VERIFY(!state.syncing());
        // The third request sends "" because the second reply had no mark, so the client asks for
        // everything again.
        QCOMPARE(sentMark(service), std::string(""));
        QCOMPARE(chatIds(state), (QStringList{"d4", "d2", "d1"}));
    }

    // The same for prompts: no "timestamp" stores "", an entry without "promptId" is left out.
    void promptSyncTakesTheRepliesDefaults()
    {
        signIn("prompt-defaults-user");
        // promptList is read through the class rather than an instance, so it is shared state;
        // clearing it first keeps earlier tests' prompts out of the counts.
        PromptProvider().clearPrompt();
        const auto prompt = [](const char *id, const char *title) {
            return nlohmann::json{{"promptId", id}, {"promptTitle", title}, {"promptDesc", "d"},
                                  {"promptContent", "c"}, {"promptNum", "1"}, {"type", "1"}};
        };
        service.setReply("syncPrompts", FakeReply::ok({{"promptList", {prompt("p1", "One")}}, {"timestamp", "pm1"}}));
        PromptProvider().doSyncPrompts();
        QTRY_COMPARE(PromptProvider::promptList.size(), 1);

        nlohmann::json noPromptId = prompt("x", "No id");
        noPromptId.erase("promptId");
        // Same as above but with type "0"; without an id this entry is also skipped and removes
        // nothing.
        nlohmann::json deletionWithoutId = prompt("x", "Gone");
        deletionWithoutId.erase("promptId");
        deletionWithoutId["type"] = "0";
        service.setReply("syncPrompts",
                         FakeReply::ok({{"promptList", {noPromptId, deletionWithoutId, prompt("p2", "Two")}}}));
        PromptProvider().doSyncPrompts();
        // p1 plus p2: both id-less entries are left out.
        QTRY_COMPARE(PromptProvider::promptList.size(), 2);
        // The second request carries pm1, the mark from the first reply.
        QCOMPARE(service.requestsFor("syncPrompts").constLast().json.value("timestamp", std::string()), "pm1");

        service.setReply("syncPrompts", FakeReply::ok({{"promptList", nlohmann::json::array()}, {"timestamp", "pm3"}}));
        PromptProvider().doSyncPrompts();
        QTRY_COMPARE(service.requestsFor("syncPrompts").size(), 3);
        // The default "absent" separates a missing field from an empty one; the request carries ""
        // because the second reply had no mark.
        QCOMPARE(service.requestsFor("syncPrompts").constLast().json.value("timestamp", std::string("absent")), "");
        QStringList titles;
        for (const PromptInfo &info : PromptProvider().getUserPromptList())
            titles << info.promptTitle;
        // Sorted because the provider's order is not what this test checks.
        titles.sort();
        QCOMPARE(titles, (QStringList{"One", "Two"}));
    }

    void chatListSignedOutShowsEmptyAndAsksNothing()
    {
        // Signed out, the list skips the first-load state and shows as empty at once.
        ChatListPageState state;
        QVERIFY(!state.firstLoad());
        QVERIFY(state.empty());
        state.addChat();
        QCOMPARE(XRouter::router().location(), QStringLiteral("/login"));
        // Gives any request time to be sent before checking that none was.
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

        // A phone-sized Android window opens the chat as its own route and selects no row.
        Platform::instance().overrideOperatingSystem("android");
        Platform::instance().overrideWindowSize(QSizeF(390, 844));
        state.open(0);
        QVERIFY(XRouter::router().location().startsWith("/chat?"));
        QVERIFY(!state.selectedChatId());

        // On Linux the row is selected and handed to the desktop pane instead; the desktop state
        // is created first so that it receives the event.
        Platform::instance().overrideOperatingSystem("linux");
        DesktopHomePageState desktop;
        state.open(0);
        QCOMPARE(state.selectedChatId(), std::optional<QString>("c9"));
        QTRY_VERIFY(desktop.chatListModel()->hasChat());
        QCOMPARE(desktop.chatListModel()->params().value("uuid").toString(), "c9");
        // maxTokens is not in the reply entry, yet the pane receives "1000".
        QCOMPARE(desktop.chatListModel()->params().value("maxTokens").toString(), "1000");
        QCOMPARE(state.chats()->index(0, 0).data(ChatListRows::SelectedRole).toBool(), true);
        // The initial shown for the row is the first letter of "Nine".
        QCOMPARE(state.chats()->index(0, 0).data(ChatListRows::InitialRole).toString(), "N");
    }

    // Ctrl+Tab / Alt+Down and Ctrl+Shift+Tab / Alt+Up: the next or previous chat of the list,
    // round its ends; with none open, the first or the last.
    void switchingToTheNeighbourChat_data()
    {
        // Rows are n3, n2, n1 (newest first), so row 0 is n3.
        QTest::addColumn<int>("openRow"); // -1: none open
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("opened");
        // From n3 the next chat is n2; from n2 the previous is n3.
        QTest::newRow("next") << 0 << 1 << "n2";
        QTest::newRow("previous") << 1 << -1 << "n3";
        // The ends wrap: next after n1 gives n3, previous before n3 gives n1.
        QTest::newRow("next after the last") << 2 << 1 << "n3";
        QTest::newRow("previous before the first") << 0 << -1 << "n1";
        // With nothing open, next starts at the first row (n3) and previous at the last (n1).
        QTest::newRow("next with none open") << -1 << 1 << "n3";
        QTest::newRow("previous with none open") << -1 << -1 << "n1";
    }

    void switchingToTheNeighbourChat()
    {
        QFETCH(int, openRow);
        QFETCH(int, step);
        QFETCH(QString, opened);
        signIn("switch-user");
        service.setReply("syncChatList",
                         chatListReply({chatEntry("n1", "One", "2024-01-01 10:00:00"), chatEntry("n2", "Two", "2024-01-02 10:00:00"),
                                        chatEntry("n3", "Three", "2024-01-03 10:00:00")},
                                       "s1"));
        // Linux, so open selects a row rather than changing route, and selectedChatId reflects
        // each switch.
        Platform::instance().overrideOperatingSystem("linux");
        ChatListPageState state;
        QTRY_VERIFY(!state.firstLoad());
        QCOMPARE(chatIds(state), (QStringList{"n3", "n2", "n1"}));
        if (openRow >= 0)
            state.open(openRow);
        state.openNeighbour(step);
        QCOMPARE(state.selectedChatId(), std::optional<QString>(opened));
    }

    void breakWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("broken");
        // breakWord adds a leading space and a zero-width space after every character, so "ab"
        // becomes " a", zero-width, "b", zero-width.
        const QChar z(0x200B);
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("ascii") << "ab" << QString(" a") + z + "b" + z;
        // A surrogate pair counts as one character and gets a single zero-width space after both
        // halves.
        QTest::newRow("surrogate pair stays whole") << QString::fromUtf8("😀x") << QString::fromUtf8(" 😀") + z + "x" + z;
    }
    void breakWord()
    {
        QFETCH(QString, text);
        QFETCH(QString, broken);
        QCOMPARE(TextUtil::breakWord(text), broken);
    }

    // A chat row's short message is shown as read: Markdown's marks left out, on one line.
    void plainLine_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("plain text stays") << "Hello there" << "Hello there";
        // Emphasis marks of either kind are removed and the words kept.
        QTest::newRow("emphasis") << "A **bold** and *slanted* _word_" << "A bold and slanted word";
        QTest::newRow("heading") << "## Steps to take" << "Steps to take";
        QTest::newRow("inline code") << "Call `run()` first" << "Call run() first";
        QTest::newRow("link keeps its text") << "See [the guide](https://example.org/guide)" << "See the guide";
        QTest::newRow("list marks") << "- one\n- two\n1. three" << "one two three";
        QTest::newRow("line breaks as spaces") << "first line\nsecond line\r\nthird" << "first line second line third";
        // Fence lines and the language tag go, leaving the code line.
        QTest::newRow("code fence") << "```cpp\nint x;\n```" << "int x;";
        QTest::newRow("quote") << "> quoted words" << "quoted words";
        // Angle brackets are kept as text, not treated as tags.
        QTest::newRow("angle brackets stay") << "Use Vec<T> and <div> here" << "Use Vec<T> and <div> here";
        // The entity is decoded to its character.
        QTest::newRow("entity stays") << "Fish &amp; chips" << "Fish & chips";
    }
    void plainLine()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, shown);
        QCOMPARE(TextUtil::plainLine(markdown), shown);
    }

    // A row keeps what opening its chat passes on, and not the stored row's owner, kind and times.
    void chatRowKeepsWhatOpeningTheChatNeeds()
    {
        ChatConversationData chat;
        // Every field gets a value, so the checks below show which fields the row keeps and which
        // it drops.
        chat.id = 7;
        chat.chatId = "c-2";
        chat.chatName = "Plans";
        chat.promptId = "p-9";
        chat.userId = "u-1";
        chat.maxTokens = 2048;
        chat.useContext = false;
        chat.lastShortMsg = "See you";
        chat.type = "1";
        chat.ext = "{}";
        chat.createTime = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
        chat.updateTime = QDateTime::fromMSecsSinceEpoch(2000, Qt::UTC);
        ChatListRows rows;
        rows.setRows({chat});
        const ChatConversationData opened = rows.rows().front().chat();
        QCOMPARE(opened.chatId, chat.chatId);
        QCOMPARE(opened.chatName, chat.chatName);
        QCOMPARE(opened.promptId, chat.promptId);
        QCOMPARE(opened.maxTokens, chat.maxTokens);
        QCOMPARE(opened.useContext, chat.useContext);
        QCOMPARE(opened.lastShortMsg, chat.lastShortMsg);
        // The row drops the owner, kind, extension and both times; id is not checked.
        QCOMPARE(opened.userId, QString());
        QVERIFY(!opened.type && !opened.ext);
        QVERIFY(!opened.createTime.isValid() && !opened.updateTime.isValid());
    }

    void chatRowShowsTheShortMessageAsPlainText()
    {
        ChatListRows rows;
        ChatConversationData chat;
        chat.chatId = "c-1";
        chat.chatName = "Notes";
        chat.lastShortMsg = "**Done**:\n- `build` passes";
        rows.setRows({chat});
        // ShortMsgRole gives the text as displayed, derived from lastShortMsg.
        QString shown = rows.index(0, 0).data(ChatListRows::ShortMsgRole).toString();
        // Zero-width spaces and surrounding whitespace are removed before comparing, so only the
        // visible words are checked.
        shown.remove(QChar(0x200B));
        QCOMPARE(shown.trimmed(), QString("Done: build passes"));
        // The stored short message stays as it was made.
        QCOMPARE(rows.rows().front().lastShortMsg, chat.lastShortMsg);
    }
};

// QTEST_MAIN creates the application object and runs the slots; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestHomeStates)
#include "tst_home_states.moc"
