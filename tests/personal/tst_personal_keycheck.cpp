// The own-key check: how a usage reply judges a key, the host channel and the phone proxy paths,
// and what the own-key screen shows and stores for each outcome. The OpenAI usage path and the
// Norvo service are both played by one local fake.

#include "OpenAiFakeFixture.h"

#include "core/AppSettings.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "network/Api.h"
#include "network/OpenAiServer.h"
#include "network/UsageCheck.h"
#include "pages/personal/ChargeAppKeyPageState.h"
#include "pages/personal/PersonalPageState.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"

#include <QtTest>

namespace {

// Default body for both usage replies: an empty usage list. On the direct path the check hands
// this exact text to the success callback, as the "usage list" row compares.
const QByteArray usageList = R"({"object":"list","date":"2024-03-05","data":[],"total_usage":0})";

// What one check reported. calls counts callback runs, so a value of 1 shows that exactly one of
// the two callbacks fired. valid is set only by the success callback, reply holds its text, and
// code and message hold the failure callback's two arguments.
struct Outcome {
    int calls = 0;
    bool valid = false;
    QString reply;
    QString code;
    QString message;
};


} // namespace

// Every request the fake receives is answered by the function set in initTestCase. That function
// reads the four reply members at request time, so a test steers a path's answer by assigning one
// member before it starts a check.
class TestKeyCheck : public QObject, private OpenAiFakeFixture {
    Q_OBJECT

private:
    // One reply per path: the direct usage check, the usage check sent through the phone proxy,
    // any Norvo service call, and a custom server's model list. init puts all four back so one
    // test's reply never reaches the next.
    FakeReply usageReply = FakeReply::raw(200, usageList);
    FakeReply proxiedUsageReply = FakeReply::raw(200, usageList);
    FakeReply storeReply = FakeReply::ok({{"respCode", "1"}});
    FakeReply modelsReply = FakeReply::raw(200, R"({"object":"list","data":[{"id":"gpt-4o-mini"}]})");

    // Matches both a relative target such as "/v1/usage?date=..." and the absolute target of a
    // proxied request, since both contain "/v1/usage".
    QList<ReceivedRequest> usageRequests() const
    {
        return requestsWhere([](const QByteArray &target) { return target.contains("/v1/usage"); });
    }

    // Runs one usage check with the fixed date 2024-03-05 and the given key. It then spins the
    // event loop for up to ten seconds until a callback has run, and returns a copy of what was
    // recorded.
    Outcome check(const QString &key)
    {
        // The callbacks hold their own copies of this pointer, so the Outcome stays alive for them
        // even if one runs after check has returned.
        auto outcome = std::make_shared<Outcome>();
        Api::getLeftToken(
            "2024-03-05",
            [outcome](const QString &reply) {
                ++outcome->calls;
                outcome->valid = true;
                outcome->reply = reply;
            },
            [outcome](const QString &code, const QString &message) {
                ++outcome->calls;
                outcome->code = code;
                outcome->message = message;
            },
            key);
        // The QTRY macros return from the enclosing function when they fail, which cannot compile
        // in a function returning Outcome. The immediately called void lambda gives them a
        // function to leave.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome->calls > 0, 10000); }();
        return *outcome;
    }

private slots:
    void initTestCase()
    {
        const auto answer = [this](const ReceivedRequest &request) {
            if (request.target.startsWith("http://"))
                return proxiedUsageReply; // asked through the fake as a proxy
            if (request.target.startsWith("/v1/usage"))
                return usageReply;
            if (request.target.endsWith("/v1/models"))
                return modelsReply;
            return storeReply;
        };
        QVERIFY(start(answer, QString()));
        // Logs a user in once for the whole run, the token being the same string as the id; the
        // answer function above never looks at either.
        LoginManager::instance().saveUserId("keycheck-user");
        LoginManager::instance().saveToken("keycheck-user");
    }

    void init()
    {
        // Set for each test, not once, because some tests point these variables at a closed port,
        // a made-up host or a closed service path.
        qputenv("NORVO_OPENAI_URL", QStringLiteral("http://127.0.0.1:%1").arg(fake.port()).toUtf8());
        qputenv("NORVO_SERVICE_URL", fake.baseUrl().toUtf8());
        usageReply = FakeReply::raw(200, usageList);
        proxiedUsageReply = FakeReply::raw(200, usageList);
        storeReply = FakeReply::ok({{"respCode", "1"}});
        modelsReply = FakeReply::raw(200, R"({"object":"list","data":[{"id":"gpt-4o-mini"}]})");
        fake.clearRequests();
        // A placeholder toast, so a test comparing the toast text cannot pass on text left by an
        // earlier test.
        XLoading::hide();
        ToastUtil::show(QStringLiteral("(no toast yet)"));
    }

    // Undoes what single tests change: the custom server chosen through OpenAiServer::choose, the
    // operating system override and the phone test's http_proxy variable.
    void cleanup()
    {
        OpenAiServer::choose(QString());
        Platform::instance().resetOverrides();
        qunsetenv("http_proxy");
    }

    void usageReplyJudgesTheKey_data()
    {
        // In these rows a key is rejected only for a 401 whose error code is invalid_api_key or
        // account_deactivated. A 429 rate limit, a null code or an HTML body all count as a valid
        // key, and a missing or null message arrives as an empty string.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("usage list") << 200 << usageList << true << "" << "";
        QTest::newRow("invalid key with message")
            << 401 << QByteArray(R"({"error":{"message":"Incorrect API key provided.","type":"invalid_request_error","code":"invalid_api_key"}})")
            << false << "invalid_api_key" << "Incorrect API key provided.";
        QTest::newRow("deactivated account without message")
            << 401 << QByteArray(R"({"error":{"code":"account_deactivated"}})") << false << "account_deactivated" << "";
        QTest::newRow("invalid key, null message")
            << 401 << QByteArray(R"({"error":{"message":null,"code":"invalid_api_key"}})") << false << "invalid_api_key" << "";
        QTest::newRow("another error code counts as valid")
            << 429 << QByteArray(R"({"error":{"message":"Rate limit reached.","code":"rate_limit_exceeded"}})") << true << "" << "";
        QTest::newRow("error without a code") << 500 << QByteArray(R"({"error":{"message":"boom","code":null}})") << true << "" << "";
        QTest::newRow("body that is not JSON") << 502 << QByteArray("<html>Bad gateway</html>") << true << "" << "";
    }

    void usageReplyJudgesTheKey()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        QFETCH(QString, code);
        QFETCH(QString, message);
        usageReply = FakeReply::raw(status, body);
        // Exactly one callback must run for each reply; for a valid key the reply is the untouched
        // body.
        const Outcome outcome = check("sk-test");
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.valid, valid);
        QCOMPARE(outcome.code, code);
        QCOMPARE(outcome.message, message);
        if (valid)
            QCOMPARE(outcome.reply, QString::fromUtf8(body));
    }

    void requestCarriesDateAndKeyAsTyped()
    {
        // The key is sent as typed: "  sk-with spaces" becomes "Bearer   sk-with spaces", one
        // space from the prefix and two from the key. The date travels as a query parameter of a
        // GET.
        const Outcome outcome = check("  sk-with spaces");
        QVERIFY(outcome.valid);
        const QList<ReceivedRequest> requests = usageRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        QCOMPARE(requests.first().target, QByteArray("/v1/usage?date=2024-03-05"));
        QCOMPARE(requests.first().header("Authorization").value_or(""), QByteArray("Bearer   sk-with spaces"));
    }

    void emptyKeyMeansTheKeyInUse()
    {
        // With an empty key the check uses the saved user's bound key; the user's tokenUseType is
        // "2" here. The login is cleared afterwards so this user does not carry into later tests.
        UserInfoModel info;
        info.tokenUseType = "2";
        info.userBindAppKey = "sk-bound-in-use";
        LoginManager::instance().saveUser(info);
        QVERIFY(check(QString()).valid);
        QCOMPARE(usageRequests().last().header("Authorization").value_or(""), QByteArray("Bearer sk-bound-in-use"));
        LoginManager::instance().clear();
    }

    void transportFailureIsARejectionWithoutMessage()
    {
        // A closed port makes the request fail before any reply: the failure callback gets the
        // channel's error code and no message, unlike a server rejection.
        qputenv("NORVO_OPENAI_URL", QStringLiteral("http://127.0.0.1:%1").arg(closedPort()).toUtf8());
        const Outcome outcome = check("sk-test");
        QCOMPARE(outcome.calls, 1);
        QVERIFY(!outcome.valid);
        QVERIFY(!outcome.code.isEmpty()); // the channel's error code
        QCOMPARE(outcome.message, QString());
    }

    void phoneProxy_data()
    {
        QTest::addColumn<QString>("proxyText");
        QTest::addColumn<bool>("usable");
        QTest::newRow("no proxy") << "null:null" << false;
        QTest::newRow("port 0") << "10.0.0.1:0" << false;
        QTest::newRow("no host") << ":8080" << false;
        QTest::newRow("null host") << "null:8080" << false;
        QTest::newRow("port not a number") << "10.0.0.1:http" << false;
        QTest::newRow("host and port") << "10.0.0.1:8080" << true;
    }

    void phoneProxy()
    {
        QFETCH(QString, proxyText);
        QFETCH(bool, usable);
        const auto proxy = UsageCheck::usableProxy(proxyText);
        QCOMPARE(proxy.has_value(), usable);
        if (usable) {
            QCOMPARE(proxy->host, QString("10.0.0.1"));
            QCOMPARE(proxy->port, quint16(8080));
        }
    }

    void phoneChecksThroughItsProxyAndFallsBackToTheChannel()
    {
        // On Android with http_proxy pointing at the fake, the usage request goes to the fake with
        // the absolute made-up URL as its target, which only the proxied branch of the answer
        // function serves.
        Platform::instance().overrideOperatingSystem("android");
        qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(fake.port()).toUtf8());
        qputenv("NORVO_OPENAI_URL", "http://usage.example.test");
        proxiedUsageReply = FakeReply::raw(401, R"({"error":{"message":"Bad key.","code":"invalid_api_key"}})");
        // A 401 through the proxy is not a completed check there: the channel asks again (and
        // cannot reach the made-up host), so the outcome is the channel's failure.
        Outcome outcome = check("sk-phone");
        QCOMPARE(outcome.calls, 1);
        QVERIFY(!outcome.valid);
        QCOMPARE(outcome.message, QString());

        // A 200 through the proxy completes the check there, and its error body is judged: the key
        // is rejected with the body's code and message. The single usage request recorded
        // afterwards shows the channel was not asked again.
        proxiedUsageReply = FakeReply::raw(200, R"({"error":{"message":"Key disabled.","code":"account_deactivated"}})");
        fake.clearRequests();
        outcome = check("sk-phone");
        QCOMPARE(outcome.code, QString("account_deactivated"));
        QCOMPARE(outcome.message, QString("Key disabled."));
        const QList<ReceivedRequest> requests = usageRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().target, QByteArray("http://usage.example.test/v1/usage?date=2024-03-05"));
        QCOMPARE(requests.first().header("Authorization").value_or(""), QByteArray("Bearer sk-phone"));
    }

    // Another server than the build setting's is judged by its model list, on every platform.
    void customServerJudgesTheKeyByItsModelList_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<int>("status"); // 0: nothing listens
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QByteArray list = R"({"object":"list","data":[{"id":"llama3"}]})";
        const QByteArray refusal = R"({"error":{"message":"Invalid token.","code":"invalid_api_key"}})";
        // Any 2xx is valid, even a 204 with no body. 401 and 403 reject the key with the status as
        // code and the error message if the body has one. 404 and 500 fail with the status as code
        // and no message. No listener fails with an empty code.
        QTest::newRow("200: valid") << "linux" << 200 << list << true << "" << "";
        QTest::newRow("204 on a phone: valid") << "android" << 204 << QByteArray() << true << "" << "";
        QTest::newRow("401: invalid, server's message") << "linux" << 401 << refusal << false << "401" << "Invalid token.";
        QTest::newRow("403 without message: invalid") << "windows" << 403 << QByteArray("Forbidden") << false << "403" << "";
        QTest::newRow("404: failed check") << "linux" << 404 << refusal << false << "404" << "";
        QTest::newRow("500: failed check") << "linux" << 500 << QByteArray() << false << "500" << "";
        QTest::newRow("nothing listens: failed check") << "linux" << 0 << QByteArray() << false << "" << "";
    }

    void customServerJudgesTheKeyByItsModelList()
    {
        QFETCH(QString, os);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        QFETCH(QString, code);
        QFETCH(QString, message);
        Platform::instance().overrideOperatingSystem(os);
        // Status 0 aims the custom server at a closed port, so no request reaches the fake.
        const quint16 port = status == 0 ? closedPort() : fake.port();
        modelsReply = FakeReply::raw(status, body);
        // The server's "/llm" path is kept and "/v1/models" appended, as the target check below
        // expects; no usage request is made for a custom server.
        OpenAiServer::choose(QStringLiteral("http://localhost:%1/llm").arg(port));
        const Outcome outcome = check("sk-custom");
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.valid, valid);
        QCOMPARE(outcome.code, code);
        QCOMPARE(outcome.message, message);
        QCOMPARE(usageRequests().size(), 0);
        if (status != 0) {
            // Only the model list request reaches the fake: no usage request and no other call.
            QCOMPARE(fake.requests().size(), 1);
            QCOMPARE(fake.requests().first().target, QByteArray("/llm/v1/models"));
            QCOMPARE(fake.requests().first().header("Authorization").value_or(""), QByteArray("Bearer sk-custom"));
        }
    }

    // The own-key screen shows the check's failure text when a custom server fails the check.
    void ownKeyScreenWithACustomServer()
    {
        // A 502 from the model list fails the check, so the screen shows the generic add error and
        // never asks the service to store the key.
        modelsReply = FakeReply::raw(502, "Bad gateway");
        OpenAiServer::choose(QStringLiteral("http://localhost:%1").arg(fake.port()));
        ChargeAppKeyPageState page;
        page.submit("sk-custom");
        QTRY_VERIFY_WITH_TIMEOUT(!XLoading::isShowing(), 10000);
        QCOMPARE(ToastUtil::instance().text(), NorvoLocalManager::of().addAppKeyAddErr());
        QCOMPARE(fake.requestsFor("addOrDeleteAppKey").size(), 0);

        // A 200 with an empty model list is enough to pass: the key is stored and the sheet asks
        // to close.
        modelsReply = FakeReply::raw(200, R"({"data":[]})");
        QSignalSpy closeRequested(&page, &ChargeAppKeyPageState::sheetCloseRequested);
        page.submit("sk-custom");
        QTRY_COMPARE_WITH_TIMEOUT(closeRequested.size(), 1, 10000);
        QCOMPARE(fake.requestsFor("addOrDeleteAppKey").size(), 1);
    }

    void ownKeyScreenOutcomes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("usageStatus"); // 0: nothing listens
        QTest::addColumn<QByteArray>("usageBody");
        QTest::addColumn<QString>("toast"); // a catalogue key in braces, or the literal text
        QTest::addColumn<bool>("stored");
        // The empty field is refused before any request. A rejection shows the server's message,
        // or the generic add error when that message is empty. An unreachable check also shows the
        // generic error, and a valid key is stored with its spaces.
        QTest::newRow("empty field") << "" << 200 << usageList << "{addAppKeyAddNullErr}" << false;
        QTest::newRow("rejected with message")
            << "sk-bad" << 401 << QByteArray(R"({"error":{"message":"Incorrect API key provided.","code":"invalid_api_key"}})")
            << "Incorrect API key provided." << false;
        QTest::newRow("rejected without message")
            << "sk-bad" << 401 << QByteArray(R"({"error":{"message":"","code":"invalid_api_key"}})") << "{addAppKeyAddErr}" << false;
        QTest::newRow("check cannot reach OpenAI") << "sk-good" << 0 << QByteArray() << "{addAppKeyAddErr}" << false;
        QTest::newRow("valid key is stored") << " sk-good " << 200 << usageList << "" << true;
    }

    void ownKeyScreenOutcomes()
    {
        QFETCH(QString, key);
        QFETCH(int, usageStatus);
        QFETCH(QByteArray, usageBody);
        QFETCH(QString, toast);
        QFETCH(bool, stored);
        if (usageStatus == 0)
            qputenv("NORVO_OPENAI_URL", QStringLiteral("http://127.0.0.1:%1").arg(closedPort()).toUtf8());
        else
            usageReply = FakeReply::raw(usageStatus, usageBody);
        // A catalogue key in braces is looked up: "{addAppKeyAddErr}" has 17 characters, and
        // mid(1, 15) drops both braces, leaving "addAppKeyAddErr".
        if (toast.startsWith('{'))
            toast = NorvoLocalManager::of().text(toast.mid(1, toast.size() - 2));

        ChargeAppKeyPageState page;
        // The page is given channel type "2", yet the store request checked below carries type
        // "1".
        page.setParams({{"channelType", "2"}});
        QCOMPARE(page.channelType(), QString("2"));
        QSignalSpy closeRequested(&page, &ChargeAppKeyPageState::sheetCloseRequested);
        page.submit(key);
        if (stored) {
            // A stored key ends with the sheet asking to close. Every other outcome ends with the
            // loading indicator hidden and a toast, with no store request and no close request.
            QTRY_COMPARE_WITH_TIMEOUT(closeRequested.size(), 1, 10000);
            const QList<ReceivedRequest> adds = fake.requestsFor("addOrDeleteAppKey");
            QCOMPARE(adds.size(), 1);
            QCOMPARE(QString::fromStdString(adds.first().json["appkey"].get<std::string>()), key); // spaces kept
            QCOMPARE(adds.first().json["type"], "1");
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!XLoading::isShowing(), 10000);
            QCOMPARE(ToastUtil::instance().text(), toast);
            QCOMPARE(fake.requestsFor("addOrDeleteAppKey").size(), 0);
            QCOMPARE(closeRequested.size(), 0);
        }
        QVERIFY(!XLoading::isShowing());
        // For the empty field not even the usage check is sent.
        if (key.isEmpty())
            QCOMPARE(fake.requests().size(), 0);
    }

    void refusedOrFailedStoreKeepsTheSheet_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("toast");
        // A refusal shows the service's respMsg; an unreachable service shows the generic add
        // error.
        QTest::newRow("refused") << true << "This key is already in use.";
        QTest::newRow("service unreachable") << false << "{addAppKeyAddErr}";
    }

    void refusedOrFailedStoreKeepsTheSheet()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, toast);
        if (toast.startsWith('{'))
            toast = NorvoLocalManager::of().text(toast.mid(1, toast.size() - 2));
        // The refusal reply is set in both rows; when the service is unreachable it is simply
        // never served.
        storeReply = FakeReply::ok({{"respCode", "0"}, {"respMsg", "This key is already in use."}});
        // Only the service URL moves to the closed port; NORVO_OPENAI_URL still points at the
        // fake, so the usage check passes and the store call is the one that fails.
        if (!reachable)
            qputenv("NORVO_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1/norvo/").arg(closedPort()).toUtf8());
        ChargeAppKeyPageState page;
        QSignalSpy closeRequested(&page, &ChargeAppKeyPageState::sheetCloseRequested);
        page.submit("sk-good");
        // The store call follows the check asynchronously, so the toast is polled.
        QTRY_COMPARE_WITH_TIMEOUT(ToastUtil::instance().text(), toast, 10000);
        QTRY_VERIFY(!XLoading::isShowing());
        QCOMPARE(closeRequested.size(), 0);
        QVERIFY(!XLoading::isShowing());
    }

    void maskedKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        // Keys under ten characters are shown whole. From ten on, the view shows the first six
        // characters, five dots and the last three: "sk-1234567" gives "sk-123" + "....." + "567".
        QTest::newRow("9 characters") << "sk-123456" << "sk-123456";
        QTest::newRow("10 characters") << "sk-1234567" << "sk-123.....567";
        QTest::newRow("long key") << "sk-proj-abcdefghijklmnopqrstuvwxyz" << "sk-pro.....xyz";
    }

    void maskedKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        QCOMPARE(PersonalPageState::appKeyDoSL(key), shown);
    }
};

QTEST_MAIN(TestKeyCheck)
#include "tst_personal_keycheck.moc"
