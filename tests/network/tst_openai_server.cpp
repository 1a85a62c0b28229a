// The OpenAI-compatible server of the own-key route: which addresses are taken, the chat request
// each chat sends (byte for byte the fixed request until the chat chooses otherwise) and where it
// goes, the server's model list, and the settings page's refusal of addresses no server answers
// at. The server is played by a local fake; both transports are used (the app's HTTP client on
// Windows, the host's native channel elsewhere).

#include "OpenAiFakeFixture.h"

#include "core/AppSettings.h"
#include "core/CacheManager.h"
#include "core/Platform.h"
#include "network/Api.h"
#include "network/CancelToken.h"
#include "network/OpenAiModelList.h"
#include "network/OpenAiServer.h"
#include "pages/settings/ServerAddressState.h"
#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/XLoading.h"

#include <QtTest>

using Kind = OpenAiServer::AddressCheck::Kind;
// Lets Kind and std::optional<double> be used as QTest data columns.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// A server-sent event stream: one data event whose delta carries "Hi there", then the [DONE]
// marker, each followed by a blank line.
const QByteArray sseReply = "data: {\"choices\":[{\"delta\":{\"content\":\"Hi there\"}}]}\n\ndata: [DONE]\n\n";
// The ids are out of order and mixed in case, and the third entry has no "object" field; the list
// later comes back as alpha-2, Beta-3, zeta-1, so sorting ignores case (a byte-wise sort would put
// Beta-3 first).
const QByteArray modelsReply =
    R"({"object":"list","data":[{"id":"zeta-1","object":"model"},{"id":"alpha-2","object":"model"},{"id":"Beta-3"}]})";

// Filled in by the stream callbacks: text joins the fragments, and done or failed records how the
// stream ended.
struct ChatOutcome {
    QString text;
    bool done = false;
    bool failed = false;
};

} // namespace

// Takes fake, start, closedPort and requestsWhere from OpenAiFakeFixture.
class TestOpenAiServer : public QObject, private OpenAiFakeFixture {
    Q_OBJECT

private:
    // The fake's handler reads this each time a models request arrives, so a test can change the
    // answer between requests; init resets it.
    FakeReply modelsAnswer = FakeReply::raw(200, modelsReply);

    // The address the build setting points at, through NORVO_OPENAI_URL.
    QString fakeRoot() const { return QStringLiteral("http://127.0.0.1:%1").arg(fake.port()); }
    // The fake under another name than the build setting's address, so it counts as a chosen server.
    QString fakeByName() const { return QStringLiteral("http://localhost:%1").arg(fake.port()); }

    // Matches by prefix, so targets that carry a query string are still counted.
    QList<ReceivedRequest> requestsTo(const QByteArray &path) const
    {
        return requestsWhere([&](const QByteArray &target) { return target.startsWith(path); });
    }

    ChatOutcome chat(const DirectChatOptions &options)
    {
        // The callbacks share ownership of the outcome, so it stays valid for as long as the
        // handlers are held.
        auto outcome = std::make_shared<ChatOutcome>();
        NetUtils::StreamHandlers handlers;
        handlers.onFragment = [outcome](const QString &fragment) { outcome->text += fragment; };
        handlers.onDone = [outcome](qint64) { outcome->done = true; };
        handlers.onError = [outcome](std::exception_ptr) { outcome->failed = true; };
        const nlohmann::ordered_json messages = nlohmann::ordered_json::array({{{"role", "user"}, {"content", "Hi"}}});
        // The request limit is 1000 tokens and the own key is sk-own, which the server sees as
        // "Bearer sk-own".
        Api::sendMessageOriginStream(messages, 1000, QStringLiteral("sk-own"), options, handlers, CancelToken::create());
        // QTRY macros return from the function when they fail, which needs a void function, so the
        // wait runs inside a lambda; 20 s is allowed.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome->done || outcome->failed, 20000); }();
        return *outcome;
    }

private slots:
    void initTestCase()
    {
        qputenv("NORVO_OPENAI_URL", fakeRoot().toUtf8());
        // Models requests get modelsAnswer; anything else gets the event stream, labelled
        // text/event-stream.
        const auto answer = [this](const ReceivedRequest &request) {
            if (request.target.startsWith("/v1/models"))
                return modelsAnswer;
            FakeReply reply = FakeReply::raw(200, sseReply);
            reply.headers = {{"Content-Type", "text/event-stream"}};
            return reply;
        };
        QVERIFY(start(answer, AppSettings::openAiBaseUrl()));
    }

    void init()
    {
        // Sets the build setting's address back to the fake, since chatGoesToTheChosenServer
        // changes it, and an empty choice returns to the default.
        qputenv("NORVO_OPENAI_URL", fakeRoot().toUtf8());
        OpenAiServer::choose(QString());
        modelsAnswer = FakeReply::raw(200, modelsReply);
        fake.clearRequests();
    }

    void cleanup()
    {
        // Drops the operating-system override and closes leftover dialogs and the loading
        // indicator, so the next test starts with none.
        Platform::instance().resetOverrides();
        while (Dialogs::instance().count() > 0)
            Dialogs::instance().closeTop();
        XLoading::hide();
    }

    void addressRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("kept");
        QTest::newRow("https") << "https://llm.example.org" << Kind::encrypted << "https://llm.example.org";
        QTest::newRow("blanks, slash and /v1 dropped")
            << "  https://llm.example.org/api/v1/ " << Kind::encrypted << "https://llm.example.org/api";
        QTest::newRow("upper-case scheme") << "HTTPS://llm.example.org" << Kind::encrypted << "HTTPS://llm.example.org";
        QTest::newRow("loopback address") << "http://127.0.0.1:11434" << Kind::loopback << "http://127.0.0.1:11434";
        QTest::newRow("localhost") << "http://localhost:8080/" << Kind::loopback << "http://localhost:8080";
        QTest::newRow("IPv6 loopback") << "http://[::1]:8000" << Kind::loopback << "http://[::1]:8000";
        // Any 127.x.x.x address counts as loopback, not only 127.0.0.1.
        QTest::newRow("another loopback address") << "http://127.8.9.10" << Kind::loopback << "http://127.8.9.10";
        QTest::newRow("plain http on the network") << "http://192.168.1.20:8000" << Kind::plainHttp << "http://192.168.1.20:8000";
        // A name that merely begins with localhost is not loopback.
        QTest::newRow("plain http by name") << "http://localhost.example.org" << Kind::plainHttp << "http://localhost.example.org";
        QTest::newRow("another scheme") << "ftp://llm.example.org" << Kind::notHttp << "ftp://llm.example.org";
        QTest::newRow("no scheme") << "llm.example.org" << Kind::notHttp << "llm.example.org";
        QTest::newRow("no host") << "http://" << Kind::notHttp << "http:";
        QTest::newRow("script") << "javascript:alert(1)" << Kind::notHttp << "javascript:alert(1)";
        // An address with a query string is refused.
        QTest::newRow("query") << "https://llm.example.org?key=1" << Kind::notHttp << "https://llm.example.org?key=1";
        QTest::newRow("blank") << "   " << Kind::notHttp << "";
    }

    void addressRules()
    {
        QFETCH(QString, typed);
        QFETCH(Kind, kind);
        QFETCH(QString, kept);
        const OpenAiServer::AddressCheck check = OpenAiServer::checkAddress(typed);
        QCOMPARE(check.kind, kind);
        QCOMPARE(check.address, kept);
        // Only plain http to a machine other than this one asks the user to confirm.
        QCOMPARE(check.needsConfirmation(), kind == Kind::plainHttp);
    }

    void chosenAddressAndTheDefault()
    {
        QVERIFY(OpenAiServer::isDefault());
        QCOMPARE(OpenAiServer::baseUrl(), fakeRoot());
        OpenAiServer::choose(QStringLiteral("https://llm.example.org"));
        QVERIFY(!OpenAiServer::isDefault());
        // urlOf appends the path to the chosen address.
        QCOMPARE(OpenAiServer::urlOf("/v1/models"), QString("https://llm.example.org/v1/models"));
        QCOMPARE(CacheManager::instance().prefs()->value(OpenAiServer::preferenceKey), QString("https://llm.example.org"));
        // Choosing the default forgets the choice, so a later build setting applies.
        OpenAiServer::choose(fakeRoot());
        QVERIFY(OpenAiServer::isDefault());
        QVERIFY(!CacheManager::instance().prefs()->contains(OpenAiServer::preferenceKey));
        // Sign-out empties the preferences store: the next account starts at the default.
        OpenAiServer::choose(QStringLiteral("https://llm.example.org"));
        CacheManager::instance().clear();
        QVERIFY(OpenAiServer::isDefault());
    }

    void requestBody_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<std::optional<double>>("temperature");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("untouched chat: the fixed request")
            << "gpt-3.5-turbo" << std::optional<double>()
            << QByteArray(R"({"model":"gpt-3.5-turbo","messages":[{"role":"user","content":"Hi"}],"max_tokens":1000,"stream":true})");
        QTest::newRow("another model")
            << "llama3:8b" << std::optional<double>()
            << QByteArray(R"({"model":"llama3:8b","messages":[{"role":"user","content":"Hi"}],"max_tokens":1000,"stream":true})");
        QTest::newRow("temperature after max_tokens")
            << "gpt-3.5-turbo" << std::optional<double>(0.7)
            << QByteArray(R"({"model":"gpt-3.5-turbo","messages":[{"role":"user","content":"Hi"}],"max_tokens":1000,"temperature":0.7,"stream":true})");
        // A temperature of 0.0 is written out and sent, so an optional that holds zero is not
        // treated as unset.
        QTest::newRow("temperature 0 is sent")
            << "norvo-dev-large" << std::optional<double>(0.0)
            << QByteArray(R"({"model":"norvo-dev-large","messages":[{"role":"user","content":"Hi"}],"max_tokens":1000,"temperature":0.0,"stream":true})");
    }

    // Byte for byte on the wire, through both transports, to the build setting's address.
    void requestBody()
    {
        QFETCH(QString, model);
        QFETCH(std::optional<double>, temperature);
        QFETCH(QByteArray, body);
        // Each pass overrides the reported operating system, which picks the transport; requests
        // are cleared per pass, so each pass must see exactly its own one request.
        for (const QString &os : {QStringLiteral("windows"), QStringLiteral("linux")}) {
            Platform::instance().overrideOperatingSystem(os);
            fake.clearRequests();
            DirectChatOptions options;
            options.model = model;
            options.temperature = temperature;
            const ChatOutcome outcome = chat(options);
            QVERIFY2(outcome.done, qPrintable(os));
            QCOMPARE(outcome.text, QString("Hi there"));
            const QList<ReceivedRequest> sent = requestsTo("/v1/chat/completions");
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().rawBody, body);
            // header returns an optional; value_or("") makes a missing header compare unequal
            // instead of failing to read.
            QCOMPARE(sent.first().header("Authorization").value_or(""), QByteArray("Bearer sk-own"));
        }
    }

    // A chosen server gets the chat through both transports; the build setting's address nothing.
    void chatGoesToTheChosenServer()
    {
        // The build setting now points at a closed port, so the chat only succeeds if it goes to
        // the chosen server.
        qputenv("NORVO_OPENAI_URL", QStringLiteral("http://127.0.0.1:%1").arg(closedPort()).toUtf8());
        OpenAiServer::choose(fakeByName() + QStringLiteral("/proxy"));
        for (const QString &os : {QStringLiteral("windows"), QStringLiteral("linux")}) {
            Platform::instance().overrideOperatingSystem(os);
            fake.clearRequests();
            const ChatOutcome outcome = chat({});
            QVERIFY2(outcome.done, qPrintable(os));
            QCOMPARE(fake.requests().size(), 1);
            // The API path is appended after the chosen address's /proxy.
            QCOMPARE(fake.requests().first().target, QByteArray("/proxy/v1/chat/completions"));
        }
    }

    void modelIdsOfAReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isList");
        QTest::addColumn<QStringList>("models");
        QTest::newRow("sorted, repeats dropped")
            << QByteArray(R"({"data":[{"id":"b"},{"id":"A"},{"id":"b"},{"id":"c"}]})") << true << QStringList{"A", "b", "c"};
        QTest::newRow("entries without a usable id skipped")
            << QByteArray(R"({"data":[{"id":""},{"id":7},"x",{"name":"y"},{"id":"ok"}]})") << true << QStringList{"ok"};
        QTest::newRow("empty list") << QByteArray(R"({"object":"list","data":[]})") << true << QStringList{};
        // An empty data array is a list with no models; a missing data field or a body that is not
        // JSON gives no list at all.
        QTest::newRow("no data") << QByteArray(R"({"object":"list"})") << false << QStringList{};
        QTest::newRow("error body") << QByteArray(R"({"error":{"message":"nope"}})") << false << QStringList{};
        QTest::newRow("not JSON") << QByteArray("<html>") << false << QStringList{};
    }

    void modelIdsOfAReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, isList);
        QFETCH(QStringList, models);
        const std::optional<QStringList> ids = OpenAiModelList::parseModelIds(body);
        QCOMPARE(ids.has_value(), isList);
        if (ids)
            QCOMPARE(*ids, models);
    }

    // The list is asked for with the key, once per server and key for the session; refresh asks again.
    void modelListWithTheKey()
    {
        OpenAiServer::choose(fakeByName());
        OpenAiModelList &list = OpenAiModelList::instance();
        list.load(QStringLiteral("sk-list"));
        // loading is already set when load returns, before any answer has arrived.
        QVERIFY(list.stateFor(QStringLiteral("sk-list")).loading);
        QTRY_VERIFY_WITH_TIMEOUT(list.stateFor(QStringLiteral("sk-list")).loaded, 10000);
        const OpenAiModelList::State state = list.stateFor(QStringLiteral("sk-list"));
        QCOMPARE(state.models, QStringList({"alpha-2", "Beta-3", "zeta-1"}));
        QCOMPARE(state.failure, QString());
        QCOMPARE(requestsTo("/v1/models").size(), 1);
        QCOMPARE(requestsTo("/v1/models").first().method, QByteArray("GET"));
        QCOMPARE(requestsTo("/v1/models").first().header("Authorization").value_or(""), QByteArray("Bearer sk-list"));

        // A second load for the same server and key uses the kept list: no new request, and
        // loading stays false.
        list.load(QStringLiteral("sk-list"));
        QVERIFY(!list.stateFor(QStringLiteral("sk-list")).loading);
        QCOMPARE(requestsTo("/v1/models").size(), 1);

        // Another key, or another server, has a list of its own.
        QVERIFY(!list.stateFor(QStringLiteral("sk-other")).loaded);
        // fakeRoot is the same fake under another address string, yet it has no list of its own,
        // so lists are kept per address as well as per key.
        OpenAiServer::choose(fakeRoot());
        QVERIFY(!list.stateFor(QStringLiteral("sk-list")).loaded);
        OpenAiServer::choose(fakeByName());

        modelsAnswer = FakeReply::raw(401, R"({"error":{"message":"Invalid key."}})");
        list.refresh(QStringLiteral("sk-list"));
        QTRY_VERIFY_WITH_TIMEOUT(!list.stateFor(QStringLiteral("sk-list")).loading, 10000);
        QCOMPARE(requestsTo("/v1/models").size(), 2);
        // The failure text joins the HTTP status and the error message from the body.
        QCOMPARE(list.stateFor(QStringLiteral("sk-list")).failure, QString("HTTP status 401: Invalid key."));
        // A failed list is asked for again at the next opening.
        modelsAnswer = FakeReply::raw(200, modelsReply);
        // After a failure, load asks again instead of keeping the failed state.
        list.load(QStringLiteral("sk-list"));
        QTRY_VERIFY_WITH_TIMEOUT(!list.stateFor(QStringLiteral("sk-list")).loading, 10000);
        QCOMPARE(list.stateFor(QStringLiteral("sk-list")).models.size(), 3);
    }

    void settingsRefuseAddresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::newRow("not http") << "ftp://llm.example.org" << NorvoLocalManager::of().serverAddressNotHttp();
        // With no scheme, the address is refused as not http.
        QTest::newRow("no address") << "localhost:11434" << NorvoLocalManager::of().serverAddressNotHttp();
        const QString unreachable = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        // Only the start of the message is fixed; the text inside the parenthesis may vary.
        QTest::newRow("nobody answers") << unreachable << QStringLiteral("No server answers at %1 (").arg(unreachable);
    }

    void settingsRefuseAddresses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        ServerAddressState state;
        state.apply(typed);
        QTRY_VERIFY_WITH_TIMEOUT(!state.checking() && !state.error().isEmpty(), 15000);
        QVERIFY2(state.error().startsWith(error), qPrintable(state.error()));
        // A refused address leaves the default in use and the loading indicator hidden.
        QVERIFY(OpenAiServer::isDefault());
        QVERIFY(!XLoading::isShowing());
    }

    void settingsKeepAnAddressThatAnswers()
    {
        ServerAddressState state;
        // A 401 still shows that a server is answering, so the address is kept.
        modelsAnswer = FakeReply::raw(401, R"({"error":{"message":"A key is needed."}})"); // still a server
        // The trailing /v1/ is stripped, so fakeByName alone is kept as the address.
        state.apply(fakeByName() + QStringLiteral("/v1/"));
        QVERIFY(state.checking());
        QVERIFY(XLoading::isShowing());
        QTRY_VERIFY_WITH_TIMEOUT(!state.checking(), 15000);
        QCOMPARE(state.error(), QString());
        QCOMPARE(OpenAiServer::baseUrl(), fakeByName());
        QCOMPARE(state.inUseText(), QStringLiteral("In use: %1").arg(fakeByName()));
        QVERIFY(!XLoading::isShowing());
        // The probe does not carry any key.
        QVERIFY(!requestsTo("/v1/models").last().header("Authorization"));

        // useDefault goes back to the build setting's address, which inUseText marks with
        // "(default)".
        state.useDefault();
        QVERIFY(state.isDefault());
        QCOMPARE(state.inUseText(), QStringLiteral("In use: %1 (default)").arg(fakeRoot()));
    }

    // Plain http to another machine: nothing is asked or kept before the user confirms.
    void plainHttpNeedsConfirmation()
    {
        ServerAddressState state;
        // Plain http to another machine opens one alert before any request is sent or the loading
        // indicator appears.
        state.apply(QStringLiteral("http://192.0.2.10:8000"));
        QCOMPARE(Dialogs::instance().count(), 1);
        const QVariantMap alert = Dialogs::instance().panel(0);
        QCOMPARE(alert.value("title").toString(), QString("Unencrypted connection"));
        QVERIFY(alert.value("message").toString().startsWith("http://192.0.2.10:8000 uses plain http"));
        QVERIFY(!XLoading::isShowing());
        QCOMPARE(fake.requests().size(), 0);
        // Closing the alert without confirming leaves the default in use and no check running.
        Dialogs::instance().close(alert.value("panelId").toInt());
        QVERIFY(OpenAiServer::isDefault());
        QVERIFY(!state.checking());
    }
};

QTEST_MAIN(TestOpenAiServer)
#include "tst_openai_server.moc"
