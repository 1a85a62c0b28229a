// End to end: the client's own Api and NetUtils against the development service, so the client's
// ciphers and envelope reading meet an independent implementation of the other side.

#include "AwaitReply.h"
#include "DevServiceProcess.h"

#include "chat/ChatPageState.h"
#include "core/KVMemoryCache.h"
#include "shell/NorvoLocalDelegate.h"

#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "network/Api.h"
#include "network/NetException.h"
#include "network/NetUtils.h"

#include <QtTest>

#include <optional>

// Runs the client's Api calls and its chat controller against a locally started development
// service, and checks the parsed replies and the stored login state. initTestCase starts the
// service, points the client's service, OpenAI and pages URLs at it through environment variables,
// then initialises the cache. init resets the service's controls before every test, so a failure
// code or stream setting from one test cannot leak into the next. The tests run in declaration
// order and share one account: registerSignInAndChat stores the user id and token the later tests
// rely on, and needLoginSignsOut, which must stay last, clears them.
class TestDevServiceEndToEnd : public QObject {
    Q_OBJECT

private:
    // A zero pace stops the service from spacing out reply fragments, so each chat finishes well
    // within its 20 s wait.
    DevServiceProcess service { { QStringLiteral("--pace-ms"), QStringLiteral("0") } };
    QString email = QStringLiteral("e2e.%1@example.org").arg(QCoreApplication::applicationPid());

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        // The URLs are set before any Api call, so every request goes to the started service.
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        qputenv("NORVO_OPENAI_URL", service.rootUrl().toUtf8());
        qputenv("NORVO_PAGES_URL", service.rootUrl().toUtf8());
        CacheManager::instance().initCache();
    }

    void init() { QVERIFY(service.resetControls()); }

    void registerSignInAndChat()
    {
        // The fresh address is expected to get "2" here, while the code, register and login steps
        // each expect "1".
        auto checked = await<BaseModel>([&](auto done) { Api::checkEmail(email, done); });
        QVERIFY(checked);
        QCOMPARE(checked->respCode, "2");
        // waitForCode reads the code the service issued for this address, which must have four
        // characters.
        const QString code = service.waitForCode(email);
        QCOMPARE(code.size(), 4);
        auto codeOk = await<BaseModel>([&](auto done) { Api::checkEmailCode(email, code, done); });
        QVERIFY(codeOk);
        QCOMPARE(codeOk->respCode, "1");
        // The password holds a space and a non-ASCII letter, so the client's encoding of it is
        // exercised on the way to the service.
        auto registered = await<BaseModel>([&](auto done) { Api::register_(email, "pass wörd", "E2E", done); });
        QVERIFY(registered);
        QCOMPARE(registered->respCode, "1");
        QVERIFY(!registered->userId.isEmpty());

        auto signedIn = await<BaseModel>([&](auto done) { Api::userLogin("", "", email, "pass wörd", done); });
        QVERIFY(signedIn);
        QCOMPARE(signedIn->respCode, "1");
        QCOMPARE(signedIn->userId, registered->userId);
        // The user id is also saved as the token, so getUserInfo, addChat, syncChatList and the
        // later tests all run as this signed-in user.
        LoginManager::instance().saveUserId(signedIn->userId);
        LoginManager::instance().saveToken(signedIn->userId);

        auto info = await<UserInfoModel>([](auto done) { Api::getUserInfo(done); });
        QVERIFY(info);
        QCOMPARE(info->netEmail, email);
        QCOMPARE(info->userName, "E2E");
        QCOMPARE(info->tokenUseType, "1");

        auto added = await<AddChatModel>([](auto done) { Api::addChat("旅行计划", "", done); });
        QVERIFY(added);
        QCOMPARE(added->respCode, "1");
        auto synced = await<SyncChatListModel>([](auto done) { Api::syncChatList("", done); });
        QVERIFY(synced);
        QCOMPARE(synced->chatList.size(), 1);
        QCOMPARE(synced->chatList[0].chatName, "旅行计划");
        QCOMPARE(synced->chatList[0].type, "1");
        // A sync from the timestamp of the previous sync must return no chats, because nothing has
        // changed since then.
        auto again = await<SyncChatListModel>([&](auto done) { Api::syncChatList(synced->timestamp, done); });
        QVERIFY(again);
        QVERIFY(again->chatList.isEmpty());
    }

    // The chat controller against the real protocol: the reply is cut into HTTP chunks of odd
    // sizes (inside records and inside multi-byte characters), and must arrive whole.
    void chatReplies_data()
    {
        // Each row sends its control document before the chat starts: useStream "0" must lead to
        // the streamed route and "1" to the single reply.
        QTest::addColumn<QByteArray>("controls");
        QTest::addColumn<ChatRoute>("route");
        QTest::newRow("streamed, service chunks") << QByteArray(R"({"useStream":"0"})") << ChatRoute::streamed;
        QTest::newRow("streamed, cut every 7 bytes") << QByteArray(R"({"useStream":"0","chunks":[7]})") << ChatRoute::streamed;
        QTest::newRow("streamed, cut at odd places") << QByteArray(R"({"useStream":"0","chunks":[1,2,3,50,5,400]})")
                                                     << ChatRoute::streamed;
        QTest::newRow("single reply") << QByteArray(R"({"useStream":"1"})") << ChatRoute::singleReply;
    }

    void chatReplies()
    {
        QFETCH(QByteArray, controls);
        QFETCH(ChatRoute, route);
        QVERIFY(NorvoLocalDelegate::delegate().load("zh"));
        QVERIFY(service.control(controls));
        // The config is fetched after the control and cached before the chat controller is made,
        // so the controller sees the chosen useStream.
        auto config = await<AppConfig>([](auto done) { Api::appConfig(done); });
        QVERIFY(config);
        KVMemoryCache::instance().put(*config);

        ChatPageState chat;
        // The data tag in the uuid gives each row a chat of its own.
        chat.setParams({{"uuid", QStringLiteral("e2e-chat-%1").arg(QTest::currentDataTag())}, {"chatName", "旅行计划"}});
        chat.start();
        chat.send("请介绍一下京都的红叶季节");
        QTRY_VERIFY_WITH_TIMEOUT(!chat.sending(), 20000);
        QCOMPARE(chat.lastRoute(), route);
        QVERIFY(!chat.retryVisible());
        const ChatMessage &reply = chat.messages()->newest();
        // The reply echoes the question and holds a code fence and a table bar, so text lost or
        // garbled at a chunk cut fails these checks.
        QVERIFY2(reply.text.contains("请介绍一下京都的红叶季节"), qPrintable(reply.text));
        QVERIFY(reply.text.contains("```"));
        QVERIFY(reply.text.contains("|"));
        // The tips line must start with a positive count, for example "12 tokens"; "0 tokens" does
        // not match.
        QVERIFY2(QRegularExpression("^[1-9][0-9]* tokens").match(reply.tips()).hasMatch(), qPrintable(reply.tips()));
    }

    void promptsAndConfiguration()
    {
        auto added = await<BaseModel>([](auto done) { Api::addPrompts("Title", "Desc", "Content", done); });
        QVERIFY(added);
        QCOMPARE(added->respCode, "1");
        auto prompts = await<PromptInfoModel>([](auto done) { Api::syncPrompts("", done); });
        QVERIFY(prompts);
        // One prompt is expected because this is the only prompt the account has added.
        QCOMPARE(prompts->promptList.size(), 1);
        auto community = await<CommunityPromptInfoModel>([](auto done) { Api::getCommunityPrompts(done); });
        QVERIFY(community);
        QVERIFY(community->promptList.size() >= 4);

        auto config = await<AppConfig>([](auto done) { Api::appConfig(done); });
        QVERIFY(config);
        // useStream reads "0" because init reset the controls; the control sent next changes the
        // following config reply to "1".
        QCOMPARE(config->useStream, std::optional<QString>("0"));
        QVERIFY(service.control(R"({"useStream":"1"})"));
        config = await<AppConfig>([](auto done) { Api::appConfig(done); });
        QVERIFY(config);
        QCOMPARE(config->useStream, std::optional<QString>("1"));
    }

    void serviceFailuresAreNoResult()
    {
        // With fail set to 500 the await yields no result, and fail 0 lifts the failure again.
        QVERIFY(service.control(R"({"fail":500})"));
        QVERIFY(!await<AppConfig>([](auto done) { Api::appConfig(done); }));
        QVERIFY(service.control(R"({"fail":0})"));
        QVERIFY(await<AppConfig>([](auto done) { Api::appConfig(done); }));
    }

    // Last: an envelope code 401 signs the user out.
    void needLoginSignsOut()
    {
        // This depends on the login that registerSignInAndChat saved; the control then makes the
        // service answer with envelope code 401.
        QVERIFY(LoginManager::instance().isUserLogin());
        QVERIFY(service.control(R"({"fail":401})"));
        QVERIFY(!await<UserInfoModel>([](auto done) { Api::getUserInfo(done); }));
        // QTRY is used because the sign-out may take effect only after the failed reply has been
        // handled, and the token must end up empty.
        QTRY_VERIFY(!LoginManager::instance().isUserLogin());
        QCOMPARE(LoginManager::instance().getToken(), "");
    }
};

QTEST_MAIN(TestDevServiceEndToEnd)
#include "tst_devservice_e2e.moc"
