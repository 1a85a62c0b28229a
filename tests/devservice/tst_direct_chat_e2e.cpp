// The direct chat with an own key, end to end: the chat controller, the app's two transports (the
// host's native channel with libcurl, and the app's own HTTP client) and the development service's
// OpenAI path.

#include "DevServiceProcess.h"
#include "RequestChannelHost.h"

#include "channel/ChannelMessenger.h"
#include "chat/ChatPageState.h"
#include "core/AppSettings.h"
#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "network/DirectStreamTransport.h"
#include "network/OpenAiModelList.h"
#include "shell/NorvoLocalDelegate.h"
#include "shell/NorvoLocalManager.h"

#include <QtTest>

// Drives the chat controller with the user's own key over both direct transports against a
// development service started with that same key, and checks transport choice, the model list and
// the failure path. initTestCase starts the service, points the service and OpenAI URLs at it,
// keeps preferences in a temporary folder, saves a fixed user id and starts a request channel host
// at the OpenAI base URL. Each chat test chooses its transport by overriding the operating system,
// which cleanup undoes. useOwnKey saves a user with token use type "2" and the given key. The
// metatype declaration lets std::optional<QString> serve as a test data column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// The service is started with this key, so only this key is accepted; sk-unknown and sk-revoked
// are refused further down.
const QString ownKey = QStringLiteral("sk-e2e-own-key-0123456789");
}

class TestDirectChat : public QObject {
    Q_OBJECT

private:
    // --verbose: the request log names the model and temperature of each chat request.
    DevServiceProcess service{{QStringLiteral("--pace-ms"), QStringLiteral("0"), QStringLiteral("--openai-key"), ownKey,
                               QStringLiteral("--verbose")}};
    // The host lives for the whole test case and serves the native channel route used on Linux.
    std::unique_ptr<RequestChannelHost> host;
    QTemporaryDir home;

    void useOwnKey(const QString &key)
    {
        UserInfoModel info;
        info.tokenUseType = QStringLiteral("2");
        info.userBindAppKey = key;
        LoginManager::instance().saveUser(info);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        qputenv("NORVO_OPENAI_URL", service.rootUrl().toUtf8());
        // Preferences go to a temporary folder that is removed with the test object, so the run
        // starts with no stored settings.
        CacheManager::instance().initCache(home.filePath("preferences.ini"));
        QVERIFY(NorvoLocalDelegate::delegate().load("en"));
        LoginManager::instance().saveUserId("direct-user");
        // The host is created after NORVO_OPENAI_URL is set, so the base URL it receives points at
        // the service.
        host = std::make_unique<RequestChannelHost>(ChannelMessenger::instance(), AppSettings::openAiBaseUrl(),
                                                    [] { return std::string(); });
    }

    // Undoing the override keeps the operating system chosen by one test out of the next.
    void cleanup() { Platform::instance().resetOverrides(); }

    void transportChoice_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<std::optional<QString>>("proxy");
        QTest::addColumn<bool>("httpClient");
        // Windows uses the HTTP client even with an empty proxy. On Android, "null:null" and an
        // 11-character proxy keep the native channel while a 13-character proxy selects the
        // client. Linux, which has no proxy text, keeps the native channel.
        QTest::newRow("Windows without a proxy") << "windows" << std::optional<QString>("") << true;
        QTest::newRow("Android without a proxy (null:null)") << "android" << std::optional<QString>("null:null") << false;
        QTest::newRow("Android, 11-character proxy") << "android" << std::optional<QString>("10.0.0.1:80") << false;
        QTest::newRow("Android, 13-character proxy") << "android" << std::optional<QString>("10.0.0.1:8080") << true;
        QTest::newRow("Linux has no proxy text") << "linux" << std::optional<QString>() << false;
    }

    void transportChoice()
    {
        QFETCH(QString, os);
        QFETCH(std::optional<QString>, proxy);
        QFETCH(bool, httpClient);
        QCOMPARE(DirectStreamTransport::useHttpClient(os, proxy), httpClient);
        // The rule tries the given proxy first and falls back to a direct connection.
        QCOMPARE(DirectStreamTransport::proxyRule("10.0.0.1:8080"), QString("PROXY 10.0.0.1:8080;DIRECT;"));
    }

    void ownKeyChatsStraightWithTheModel_data()
    {
        QTest::addColumn<QString>("os");
        QTest::newRow("native channel (Linux)") << "linux";
        QTest::newRow("app HTTP client (Windows)") << "windows";
    }

    void ownKeyChatsStraightWithTheModel()
    {
        QFETCH(QString, os);
        // Linux sends through the native channel and Windows through the app's HTTP client,
        // matching the rows of transportChoice.
        Platform::instance().overrideOperatingSystem(os);
        useOwnKey(ownKey);
        ChatPageState chat;
        chat.setParams({{"uuid", "direct-" + os}, {"chatName", "Kyoto"}});
        chat.start();
        chat.send("Autumn leaves in Kyoto");
        QTRY_VERIFY_WITH_TIMEOUT(!chat.sending(), 20000);
        QCOMPARE(chat.lastRoute(), ChatRoute::direct);
        QVERIFY(!chat.retryVisible());
        const ChatMessage &reply = chat.messages()->newest();
        // The service's OpenAI path echoes the question.
        QVERIFY2(reply.text.contains("Autumn leaves in Kyoto"), qPrintable(reply.text));
        QCOMPARE(reply.tips(), QString()); // direct replies carry no tips line
        // The chat context must end with an assistant message, which shows the reply was appended
        // to it.
        QCOMPARE(chat.context().messages().last().role, QString("assistant"));
    }

    // What the chat settings popup keeps reaches the server; an untouched chat asks as before.
    void chosenModelAndTemperatureReachTheServer_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("model"); // "" leaves the chat untouched
        QTest::addColumn<double>("temperature"); // < 0: none
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("echo");
        // The untouched row expects the log to show gpt-3.5-turbo with temperature=default.
        QTest::newRow("untouched, native channel") << "linux" << "" << -1.0
            << "model=gpt-3.5-turbo temperature=default" << "_model: gpt-3.5-turbo · temperature: default_";
        QTest::newRow("model and temperature, native channel") << "linux" << "norvo-dev-large" << 0.7
            << "model=norvo-dev-large temperature=0.7" << "_model: norvo-dev-large · temperature: 0.7_";
        QTest::newRow("model only, app HTTP client") << "windows" << "norvo-dev-small" << -1.0
            << "model=norvo-dev-small temperature=default" << "_model: norvo-dev-small · temperature: default_";
        QTest::newRow("temperature only, app HTTP client") << "windows" << "" << 1.3
            << "model=gpt-3.5-turbo temperature=1.3" << "_model: gpt-3.5-turbo · temperature: 1.3_";
    }

    void chosenModelAndTemperatureReachTheServer()
    {
        QFETCH(QString, os);
        QFETCH(QString, model);
        QFETCH(double, temperature);
        QFETCH(QString, logged);
        QFETCH(QString, echo);
        Platform::instance().overrideOperatingSystem(os);
        useOwnKey(ownKey);
        ChatPageState chat;
        chat.setParams({{"uuid", "options-" + QString::fromLatin1(QTest::currentDataTag())}, {"chatName", "Options"}});
        chat.start();
        ChatModelSettings *settings = chat.modelSettings();
        // load() runs before available() and before the setters, and a temperature takes effect
        // only after setTemperatureOn(true).
        settings->load();
        QVERIFY(settings->available());
        if (!model.isEmpty())
            settings->setModel(model);
        if (temperature >= 0) {
            settings->setTemperatureOn(true);
            settings->setTemperature(temperature);
        }
        // saveMaxTokens is called before sending so the chosen settings apply to this request.
        chat.saveMaxTokens();

        const QByteArray line = "POST /v1/chat/completions 200 " + logged.toUtf8();
        // The count taken before sending makes the wait look for one more line, so a matching line
        // from an earlier row cannot satisfy it; with 1 line before, it waits for a second.
        const int before = int(service.consoleOutput().count(line));
        chat.send("Which model answers?");
        QTRY_VERIFY_WITH_TIMEOUT(!chat.sending(), 20000);
        // The reply ends with an echo of the model and temperature that the service actually
        // received.
        QVERIFY2(chat.messages()->newest().text.endsWith(echo), qPrintable(chat.messages()->newest().text));
        QVERIFY2(service.waitForOutput(line, before + 1), line.constData());
    }

    void modelListFromTheService()
    {
        OpenAiModelList &list = OpenAiModelList::instance();
        // refresh works asynchronously and loading turns false when it is done. An unknown key
        // ends with an empty list and a failure text carrying the status and the service's
        // message.
        list.refresh(ownKey);
        QTRY_VERIFY_WITH_TIMEOUT(!list.stateFor(ownKey).loading, 20000);
        QCOMPARE(list.stateFor(ownKey).models,
                 QStringList({"gpt-3.5-turbo", "gpt-4o-mini", "norvo-dev-large", "norvo-dev-small"}));
        list.refresh("sk-unknown");
        QTRY_VERIFY_WITH_TIMEOUT(!list.stateFor("sk-unknown").loading, 20000);
        QCOMPARE(list.stateFor("sk-unknown").models, QStringList());
        QCOMPARE(list.stateFor("sk-unknown").failure, QString("HTTP status 401: Incorrect API key provided."));
    }

    void invalidKeyEndsWithAnErrorAndRetry()
    {
        // No operating system is overridden here, so the transport is the one chosen for the
        // machine the test runs on.
        useOwnKey("sk-revoked");
        ChatPageState chat;
        chat.setParams({{"uuid", "direct-invalid"}, {"chatName", "Kyoto"}});
        chat.start();
        chat.send("Hello?");
        QTRY_VERIFY_WITH_TIMEOUT(chat.retryVisible(), 20000);
        QVERIFY(!chat.sending());
        // The error text is the localised netError string from the English strings loaded in
        // initTestCase.
        QCOMPARE(chat.messages()->newest().text, NorvoLocalManager::of().text("netError"));
    }
};

QTEST_MAIN(TestDirectChat)
#include "tst_direct_chat_e2e.moc"
