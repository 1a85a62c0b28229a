/*
 * Tests the Api layer against a FakeNorvoService, including how it handles a 401 refusal. Each
 * test sets how the fake service answers through setHandler. It then fires Api or LoginManager
 * calls and waits on the event loop with QTRY_ macros. Finally it checks what the service received
 * (target, body, Token header) and what each callback got. initTestCase sets up the preferences
 * home and the service once for the whole run; init resets the recorded requests, the handler, the
 * saved token and user id, and the platform overrides before every test function and data row, so
 * a test that clears the cache or signs out does not leak into the next.
 */
#include "NetTestSupport.h"
#include "core/Analytics.h"
#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "network/Api.h"
#include "network/Report.h"
#include "network/SessionNotifier.h"
#include "network/models/ModelReadError.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace {

// One endpoint call: what the test invokes and what must reach the service.
struct EndpointCase {
    // Also used as the QTest data row's name.
    const char *name;
    // Receives a reporter and hands it to the Api call through reportResult, so the reporter gets
    // true when a model was read and false when the callback got nullopt.
    std::function<void(std::function<void(bool)>)> call; // reports whether a result came back
    // Path after "/norvo/" that the request target must have; it can differ from name, e.g.
    // userLogin posts to "login2".
    QString endpoint;
    // Compared byte for byte with the received body, so key order and spacing count: userLogin's
    // keys must arrive as appleUserId, email, netEmail, password.
    QByteArray body;
};

// Adapts a report(bool) to the Api callback shape for Model, mapping has_value() to the bool.
template<typename Model>
std::function<void(std::optional<Model>)> reportResult(std::function<void(bool)> report)
{
    // The reporter is moved into the lambda, so the returned callback owns it.
    return [report = std::move(report)](std::optional<Model> model) { report(model.has_value()); };
}

// A function-local static, built once on first use, so the index stored in each data row names the
// same case in every data and test function.
const QList<EndpointCase> &endpointCases()
{
    // Empty-string arguments still appear as keys in the expected body, e.g. addChat sends
    // "promptId":"".
    static const QList<EndpointCase> cases{
        {"logOut", [](auto r) { Api::logOut(reportResult<BaseModel>(r)); }, "logOut", "{}"},
        {"getUserInfo", [](auto r) { Api::getUserInfo(reportResult<UserInfoModel>(r)); }, "getUserInfo", "{}"},
        {"userLogin", [](auto r) { Api::userLogin("", "", "a@b.c", "pw", reportResult<BaseModel>(r)); }, "login2",
         R"({"appleUserId":"","email":"","netEmail":"a@b.c","password":"pw"})"},
        {"register", [](auto r) { Api::register_("a@b.c", "pw", "Ann", reportResult<BaseModel>(r)); }, "register",
         R"({"netEmail":"a@b.c","password":"pw","name":"Ann"})"},
        {"checkEmail", [](auto r) { Api::checkEmail("a@b.c", reportResult<BaseModel>(r)); }, "checkEmail",
         R"({"email":"a@b.c"})"},
        {"forgetPassWordCode", [](auto r) { Api::forgetPassWordCode("a@b.c", reportResult<BaseModel>(r)); },
         "forgetPassWordCode", R"({"netEmail":"a@b.c"})"},
        {"checkEmailCode", [](auto r) { Api::checkEmailCode("a@b.c", "1234", reportResult<BaseModel>(r)); },
         "checkEmailCode", R"({"netEmail":"a@b.c","code":"1234"})"},
        {"changePassword", [](auto r) { Api::changePassword("a@b.c", "pw2", reportResult<BaseModel>(r)); },
         "changePassword", R"({"netEmail":"a@b.c","password":"pw2"})"},
        {"modifyUserName", [](auto r) { Api::modifyUserName("Bo", reportResult<BaseModel>(r)); }, "modifyUserName",
         R"({"name":"Bo"})"},
        {"deleteAccount", [](auto r) { Api::deleteAccount(reportResult<BaseModel>(r)); }, "deleteAccount", "{}"},
        {"addOrDeleteAppKey", [](auto r) { Api::addOrDeleteAppKey("sk-1", "1", reportResult<BaseModel>(r)); },
         "addOrDeleteAppKey", R"({"appkey":"sk-1","type":"1"})"},
        {"changeTokenUseType", [](auto r) { Api::changeTokenUseType("2", reportResult<BaseModel>(r)); },
         "changeTokenUseType", R"({"tokenUseType":"2"})"},
        {"syncChatList", [](auto r) { Api::syncChatList("t1", reportResult<SyncChatListModel>(r)); },
         "syncChatList", R"({"timestamp":"t1"})"},
        {"addChat", [](auto r) { Api::addChat("Chat", "", reportResult<AddChatModel>(r)); }, "addChat",
         R"({"chatName":"Chat","promptId":""})"},
        {"deleteChat", [](auto r) { Api::deleteChat("c1", reportResult<BaseModel>(r)); }, "deleteChat",
         R"({"chatId":"c1"})"},
        {"syncPrompts", [](auto r) { Api::syncPrompts("", reportResult<PromptInfoModel>(r)); }, "syncPrompts",
         R"({"timestamp":""})"},
        {"addPrompts", [](auto r) { Api::addPrompts("T", "D", "C", reportResult<BaseModel>(r)); }, "addPrompts",
         R"({"promptTitle":"T","promptDesc":"D","promptContent":"C"})"},
        {"changePrompts", [](auto r) { Api::changePrompts("T", "D", "C", "p1", reportResult<BaseModel>(r)); },
         "changePrompts", R"({"promptTitle":"T","promptDesc":"D","promptContent":"C","promptId":"p1"})"},
        {"deletePrompts", [](auto r) { Api::deletePrompts("p1", reportResult<BaseModel>(r)); }, "deletePrompts",
         R"({"promptId":"p1"})"},
        {"getCommunityPrompts", [](auto r) { Api::getCommunityPrompts(reportResult<CommunityPromptInfoModel>(r)); },
         "getCommunityPrompts", "{}"},
        {"usedCommunityPrompts", [](auto r) { Api::usedCommunityPrompts("p2", reportResult<BaseModel>(r)); },
         "usedCommunityPrompts", R"({"promptId":"p2"})"},
        {"appConfig", [](auto r) { Api::appConfig(reportResult<AppConfig>(r)); }, "appConfig", "{}"},
    };
    return cases;
}

// A payload every reply model can read.
const nlohmann::json readableByEveryModel{{"respCode", "1"}, {"promptList", nlohmann::json::array()}};

} // namespace

// QTEST_MAIN runs each private slot in turn; slots ending in _data supply the rows for the slot of
// the same name.
class ApiTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once; setUpSession only initialises the cache if it is not yet initialised, so
    // prefs.ini stays in this directory for the whole run.
    void initTestCase()
    {
        // Checked first so a failed temporary directory stops the run before preferences are
        // placed under it.
        QVERIFY(m_home.isValid());
        setUpSession(m_home, m_service);
    }

    void init()
    {
        m_service.clearRequests();
        // The default reply has respCode and an empty promptList, which every model in the
        // endpoint table can read, so each endpoint case expects a result.
        m_service.setHandler([](const ReceivedRequest &) { return FakeReply::ok(readableByEveryModel); });
        // Token and user id are both "uid-1"; tests compare the Token header and the sign-out
        // request against this value.
        LoginManager::instance().saveToken(QStringLiteral("uid-1"));
        LoginManager::instance().saveUserId(QStringLiteral("uid-1"));
        // Undoes overrideOperatingSystem from the analytics test.
        Platform::instance().resetOverrides();
    }

    void everyEndpointPostsItsArguments_data()
    {
        // Rows carry only the index; the case itself is looked up again in the test function.
        QTest::addColumn<int>("index");
        for (qsizetype i = 0; i < endpointCases().size(); ++i)
            QTest::newRow(endpointCases()[i].name) << int(i);
    }
    void everyEndpointPostsItsArguments()
    {
        QFETCH(int, index);
        const EndpointCase &endpoint = endpointCases()[index];
        // The optional tells "callback not called yet" apart from "called with false".
        std::optional<bool> gotResult;
        endpoint.call([&](bool result) { gotResult = result; });
        // Spins the event loop until the callback has run or the default QTRY timeout passes.
        QTRY_VERIFY(gotResult.has_value());
        QVERIFY(*gotResult);
        // Exactly one request: a retry or a second call would show up as another recorded request.
        QCOMPARE(m_service.requests().size(), 1);
        const ReceivedRequest &request = m_service.requests().first();
        // E.g. "/norvo/login2" for the userLogin case.
        QCOMPARE(request.target, "/norvo/" + endpoint.endpoint.toUtf8());
        QCOMPARE(request.body, endpoint.body);
        QCOMPARE(request.header("Token"), QByteArray("uid-1"));
    }

    // Signed out there is no token, yet every request carries the header, with an empty value: a
    // service that requires it would otherwise refuse every sign-in step.
    void signedOutRequestsCarryAnEmptyToken_data() { everyEndpointPostsItsArguments_data(); }
    void signedOutRequestsCarryAnEmptyToken()
    {
        QFETCH(int, index);
        // Wiping the cache removes the token saved in init; the completion callback is ignored,
        // and the next line confirms the signed-out state. The next init saves the token again.
        CacheManager::instance().clear([](bool) {});
        QVERIFY(!LoginManager::instance().isUserLogin());
        std::optional<bool> gotResult;
        endpointCases()[index].call([&](bool result) { gotResult = result; });
        QTRY_VERIFY(gotResult.has_value());
        QCOMPARE(m_service.requests().size(), 1);
        // Compared with an optional holding empty bytes, so a missing header (nullopt) fails while
        // a present empty value passes.
        QCOMPARE(m_service.requests().first().header("Token"), std::optional<QByteArray>(QByteArray("")));
    }

    // A present key of the wrong JSON type, or a missing required list, makes a reply unreadable.
    void replyModelsAreStrict_data()
    {
        // Name of the model type to read, looked up in the readers table of the test function.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("readable");
        QTest::newRow("user info, all text") << "UserInfoModel" << QByteArray(R"({"tokenUseType":"2","leftToken":"9"})") << true;
        QTest::newRow("user info, number token type") << "UserInfoModel" << QByteArray(R"({"tokenUseType":2})") << false;
        // A null value is readable where a bool or number in the same kind of field is not.
        QTest::newRow("user info, nulls") << "UserInfoModel" << QByteArray(R"({"userName":null})") << true;
        QTest::newRow("user info, bool") << "UserInfoModel" << QByteArray(R"({"netEmail":true})") << false;
        QTest::newRow("base, number userId") << "BaseModel" << QByteArray(R"({"userId":42})") << false;
        QTest::newRow("base, unknown keys ignored") << "BaseModel" << QByteArray(R"({"extra":[1],"respCode":"1"})") << true;
        // An absent chatList is readable, while an absent or null promptList below is not.
        QTest::newRow("chat list, none") << "SyncChatListModel" << QByteArray(R"({"timestamp":"m2"})") << true;
        QTest::newRow("chat list, not a list") << "SyncChatListModel" << QByteArray(R"({"chatList":{}})") << false;
        QTest::newRow("chat list, element not an object") << "SyncChatListModel" << QByteArray(R"({"chatList":["c"]})") << false;
        QTest::newRow("chat list, element field number") << "SyncChatListModel" << QByteArray(R"({"chatList":[{"type":1}]})") << false;
        QTest::newRow("prompts, missing list") << "PromptInfoModel" << QByteArray(R"({"timestamp":"m"})") << false;
        // For prompts a null list counts as missing and is unreadable.
        QTest::newRow("prompts, null list") << "PromptInfoModel" << QByteArray(R"({"promptList":null})") << false;
        QTest::newRow("prompts, number promptNum") << "PromptInfoModel" << QByteArray(R"({"promptList":[{"promptNum":3}]})") << false;
        QTest::newRow("prompts, empty list") << "PromptInfoModel" << QByteArray(R"({"promptList":[]})") << true;
        QTest::newRow("community, missing list") << "CommunityPromptInfoModel" << QByteArray(R"({})") << false;
        QTest::newRow("add chat, number chatId") << "AddChatModel" << QByteArray(R"({"respCode":"1","chatId":5})") << false;
        QTest::newRow("add chat, text chatId") << "AddChatModel" << QByteArray(R"({"respCode":"1","chatId":"5"})") << true;
        QTest::newRow("config, number supportPlus") << "AppConfig" << QByteArray(R"({"supportPlus":1})") << false;
        QTest::newRow("config, number msgCard") << "AppConfig" << QByteArray(R"({"useStream":"1","msgCard":[]})") << false;
        QTest::newRow("config, text checks") << "AppConfig" << QByteArray(R"({"useDirect":"0","examine":"1"})") << true;
    }
    void replyModelsAreStrict()
    {
        QFETCH(QString, model);
        QFETCH(QByteArray, payload);
        QFETCH(bool, readable);
        // Every payload is valid JSON, so parse does not throw and only the reader decides
        // readability.
        const nlohmann::json json = nlohmann::json::parse(payload.toStdString());
        // Each reader calls fromJson on the captured json and discards the model; only whether it
        // throws matters.
        const QHash<QString, std::function<void()>> readers{
            {"UserInfoModel", [&] { UserInfoModel::fromJson(json); }},
            {"BaseModel", [&] { BaseModel::fromJson(json); }},
            {"SyncChatListModel", [&] { SyncChatListModel::fromJson(json); }},
            {"PromptInfoModel", [&] { PromptInfoModel::fromJson(json); }},
            {"CommunityPromptInfoModel", [&] { CommunityPromptInfoModel::fromJson(json); }},
            {"AddChatModel", [&] { AddChatModel::fromJson(json); }},
            {"AppConfig", [&] { AppConfig::fromJson(json); }},
        };
        bool wasReadable = true;
        try {
            // An unknown model name yields an empty std::function, whose call throws
            // std::bad_function_call, which is not caught here, so data rows must use these keys
            // exactly.
            readers.value(model)();
        } catch (const ModelReadError &) {
            wasReadable = false;
        }
        QCOMPARE(wasReadable, readable);
    }

    void modelsKeepTheirFields()
    {
        // promptId arrives as null and must read back as an empty string.
        const auto chats = SyncChatListModel::fromJson(nlohmann::json::parse(
            R"({"chatList":[{"chatId":"c1","chatName":"N","promptId":null,"createTime":"t","type":"0"}],"timestamp":"m3"})"));
        QCOMPARE(chats.chatList.size(), 1);
        QCOMPARE(chats.chatList[0].chatId, QString("c1"));
        QCOMPARE(chats.chatList[0].promptId, QString(""));
        QCOMPARE(chats.chatList[0].type, QString("0"));
        QCOMPARE(chats.timestamp, QString("m3"));
        const auto config = AppConfig::fromJson(nlohmann::json::parse(R"({"examine":"1"})"));
        // An absent optional field stays unset rather than taking a default.
        QVERIFY(!config.useStream.has_value());
        const auto prompt = PromptInfo::fromJson(nlohmann::json::parse(
            R"({"promptId":"p","promptTitle":"T","promptDesc":"D","promptNum":"7","promptContent":"C","type":"2","isUsed":"1"})"));
        // Numeric-looking values stay text: "7" is kept as the QString "7".
        QCOMPARE(prompt.promptNum, QString("7"));
        QCOMPARE(prompt.isUsed, QString("1"));
    }

    void anUnreadableReplyIsNoResult()
    {
        // Same number tokenUseType as the strict row: Api must turn the read failure into a
        // nullopt callback rather than let it throw.
        m_service.setHandler([](const ReceivedRequest &) { return FakeReply::ok({{"tokenUseType", 2}}); });
        // Outer optional records that the callback ran, inner one whether a model came back.
        std::optional<std::optional<UserInfoModel>> result;
        Api::getUserInfo([&](std::optional<UserInfoModel> info) { result = info; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->has_value());

        // A reply missing the required promptList also gives no result.
        m_service.setHandler([](const ReceivedRequest &) { return FakeReply::ok({{"timestamp", "m"}}); });
        std::optional<std::optional<PromptInfoModel>> prompts;
        Api::syncPrompts("", [&](std::optional<PromptInfoModel> reply) { prompts = reply; });
        QTRY_VERIFY(prompts.has_value());
        QVERIFY(!prompts->has_value());
    }

    // Three requests refused with 401 at once (as the home screen starts them) cause one sign-out
    // and one sign-in screen; each caller gets no result, and only after the sign-out.
    void concurrentNeedLoginRepliesSignOutOnce()
    {
        // The sign-out request itself succeeds while every other endpoint is refused with 401.
        m_service.setHandler([](const ReceivedRequest &request) {
            if (request.endpoint() == QLatin1String("logOut"))
                return FakeReply::ok({{"respCode", "1"}});
            return FakeReply::refusal(401, QStringLiteral("please sign in"));
        });
        // Set before the refusals; after the sign-out it must be gone from the preferences.
        CacheManager::instance().prefs()->setValue(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        // Counts loginRequired emissions, which stand for the sign-in screen being asked for.
        QSignalSpy loginRequired(&SessionNotifier::instance(), &SessionNotifier::loginRequired);
        QList<QString> finished;
        bool signedOutBeforeAnswers = true;
        // Runs inside each callback and records whether, at that moment, loginRequired had already
        // fired once and the token was empty, i.e. the sign-out came before any caller got its
        // answer.
        const auto note = [&](const QString &name, bool hasResult) {
            QVERIFY(!hasResult);
            signedOutBeforeAnswers = signedOutBeforeAnswers && loginRequired.size() == 1
                                     && LoginManager::instance().getToken().isEmpty();
            finished.append(name);
        };
        Api::getUserInfo([&](std::optional<UserInfoModel> r) { note("user", r.has_value()); });
        Api::syncChatList("", [&](std::optional<SyncChatListModel> r) { note("chats", r.has_value()); });
        Api::syncPrompts("", [&](std::optional<PromptInfoModel> r) { note("prompts", r.has_value()); });
        // Waits for all three callbacks; the order in which they finish is not checked.
        QTRY_COMPARE(finished.size(), 3);
        QVERIFY(signedOutBeforeAnswers);
        QCOMPARE(loginRequired.size(), 1);
        QCOMPARE(LoginManager::instance().getToken(), QString());
        QCOMPARE(LoginManager::instance().getUserId(), QString());
        QVERIFY(!CacheManager::instance().prefs()->contains(QStringLiteral("theme_mode")));
        // The logOut request may reach the service after the callbacks, hence QTRY; three refusals
        // must give exactly one.
        QTRY_COMPARE(m_service.requestsFor(QStringLiteral("logOut")).size(), 1);
        // The sign-out request carries the token held before it, "uid-1", not the cleared one.
        QCOMPARE(m_service.requestsFor(QStringLiteral("logOut")).first().header("Token"), QByteArray("uid-1"));

        // A later refusal, after that sign-out has finished, signs out again.
        LoginManager::instance().saveToken(QStringLiteral("uid-2"));
        // With the first sign-out finished and a new token saved, one more refusal must emit
        // loginRequired again and send a second logOut.
        bool done = false;
        Api::getUserInfo([&](std::optional<UserInfoModel>) { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(loginRequired.size(), 2);
        // Waiting for the second logOut also keeps it from landing in the next test's recorded
        // requests.
        QTRY_COMPARE(m_service.requestsFor(QStringLiteral("logOut")).size(), 2); // nothing left in flight
    }

    void aRefusalOfAnEndedSessionDoesNotSignOutAgain()
    {
        // Refusals are delayed 300 ms so syncChatList is still unanswered when the explicit
        // sign-out runs.
        m_service.setHandler([](const ReceivedRequest &request) {
            if (request.endpoint() == QLatin1String("logOut"))
                return FakeReply::ok({{"respCode", "1"}});
            FakeReply refusal = FakeReply::refusal(401, QStringLiteral("expired"));
            refusal.delay = std::chrono::milliseconds(300);
            return refusal;
        });
        QSignalSpy loginRequired(&SessionNotifier::instance(), &SessionNotifier::loginRequired);
        std::optional<std::optional<SyncChatListModel>> result;
        Api::syncChatList("", [&](std::optional<SyncChatListModel> reply) { result = reply; });
        // Waits until the service has the request, so the refusal is already pending before
        // signing out.
        QTRY_COMPARE(m_service.requestsFor(QStringLiteral("syncChatList")).size(), 1);
        bool signedOut = false;
        // Signs out directly while the 401 for the old session is still on its way.
        LoginManager::instance().logOut([&] { signedOut = true; });
        QTRY_VERIFY(signedOut);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->has_value());
        // The late 401 belongs to a session that has already ended, so it must not emit
        // loginRequired or sign out again.
        QCOMPARE(loginRequired.size(), 0);
        // Only the explicit logOut reached the service.
        QTRY_COMPARE(m_service.requestsFor(QStringLiteral("logOut")).size(), 1); // nothing left in flight
    }

    void aNeedLoginAnswerToTheSignOutRequestIsIgnored()
    {
        // Every request, logOut included, is refused with 401.
        m_service.setHandler([](const ReceivedRequest &) { return FakeReply::refusal(401, QStringLiteral("gone")); });
        QSignalSpy loginRequired(&SessionNotifier::instance(), &SessionNotifier::loginRequired);
        std::optional<std::optional<BaseModel>> result;
        Api::logOut([&](std::optional<BaseModel> reply) { result = reply; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->has_value());
        QCOMPARE(loginRequired.size(), 0);
        // A 401 to the sign-out request itself leaves the session as it was: the token from init
        // is kept.
        QCOMPARE(LoginManager::instance().getToken(), QString("uid-1"));
        // No further logOut is sent in answer to the refusal.
        QCOMPARE(m_service.requests().size(), 1);
    }

    void signOutSendsTheTokenItRemoves()
    {
        // Overwrites the token from init so the header check proves which token the sign-out
        // sends.
        LoginManager::instance().saveToken(QStringLiteral("old-token"));
        bool done = false;
        LoginManager::instance().logOut([&] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(LoginManager::instance().getToken(), QString());
        QTRY_COMPARE(m_service.requestsFor(QStringLiteral("logOut")).size(), 1);
        const ReceivedRequest request = m_service.requestsFor(QStringLiteral("logOut")).first();
        // The removed token is still sent as the header, with an empty JSON object as the body.
        QCOMPARE(request.header("Token"), QByteArray("old-token"));
        QCOMPARE(request.body, QByteArray("{}"));
    }

    void reportTradeRecordsAnEventOnPhonesOnly_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<bool>("recorded");
        // Rows pair an operating system name with whether an event is expected: android and ios
        // record one, windows and linux none.
        QTest::newRow("android") << "android" << true;
        QTest::newRow("ios") << "ios" << true;
        QTest::newRow("windows") << "windows" << false;
        QTest::newRow("linux") << "linux" << false;
    }
    void reportTradeRecordsAnEventOnPhonesOnly()
    {
        QFETCH(QString, os);
        QFETCH(bool, recorded);
        // The override is reset right after the call, before any check can fail and return early;
        // init also resets it.
        Platform::instance().overrideOperatingSystem(os);
        // sentEvents grows across the whole run, so the count is taken relative to this point.
        const qsizetype before = Analytics::sentEvents().size();
        Report::trade(QStringLiteral("chat_fail"), QStringLiteral("timeout"), QStringLiteral("gpt"));
        Platform::instance().resetOverrides();
        QCOMPARE(Analytics::sentEvents().size(), before + (recorded ? 1 : 0));
        if (!recorded)
            return;
        // The recorded event must equal this one key for key, with platform set to the overridden
        // os.
        const Analytics::Event expected{
            {"user_id", 99},          {"device_token", "uid-1#"}, {"cookie", "#"},
            {"version", "gpt#"},      {"trace", "chat_fail"},     {"detail", "timeout"},
            {"strategy", "norvo"},    {"product", "#"},           {"platform", os},
            {"product_version", "1.0.0"},
        };
        QCOMPARE(Analytics::sentEvents().last(), expected);
    }

private:
    // Owns the temporary directory holding prefs.ini for the lifetime of the test object.
    QTemporaryDir m_home;
    // setUpSession puts its baseUrl into NORVO_SERVICE_URL; it records each request for the checks
    // above.
    FakeNorvoService m_service;
};

QTEST_MAIN(ApiTest) // Platform reads the palette: a GUI application is needed
#include "tst_api.moc"
