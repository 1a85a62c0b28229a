// Replies that stall, never end, or carry pieces that cannot be read, on the three routes (the
// service's stream, the direct route through the app's HTTP client and through the host's
// channel), against a small local server that sends exactly the bytes each case needs. The
// receive limit counts from the last fragment, the end of a transfer ends the exchange, and only
// the end rules end a reply: whatever happens, the chat ends with its text kept and retry offered.

#include "ReplyRoutes.h"
#include "RequestChannelHost.h"

#include "channel/ChannelMessenger.h"
#include "chat/ChatPageState.h"
#include "core/AppSettings.h"
#include "core/CacheManager.h"
#include "core/KVMemoryCache.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "network/NetUtils.h"
#include "shell/NorvoLocalDelegate.h"
#include "shell/NorvoLocalManager.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

constexpr auto shortLimit = 800ms;
constexpr int settleMs = 15000; // far more than any limit here: the chat must not be left waiting

} // namespace

class StallsTest : public QObject {
    Q_OBJECT

private:
    FakeNorvoService server;
    QTemporaryDir home;
    std::unique_ptr<RequestChannelHost> host;

    std::unique_ptr<ChatPageState> ask(const QString &question)
    {
        auto chat = std::make_unique<ChatPageState>();
        chat->setParams({{"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"chatName", "Stalls"}});
        chat->start();
        chat->send(question);
        return chat;
    }

    static QList<Route> routes() { return {Route::service, Route::directHttpClient, Route::directChannel}; }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        const QString root = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        qputenv("NORVO_SERVICE_URL", server.baseUrl().toUtf8());
        qputenv("NORVO_OPENAI_URL", root.toUtf8());
        CacheManager::instance().initCache(home.filePath("preferences.ini"));
        QVERIFY(NorvoLocalDelegate::delegate().load("en"));
        LoginManager::instance().saveUserId("stalls-user");
        LoginManager::instance().saveToken("stalls-user");
        AppConfig config;
        config.useStream = QStringLiteral("0");
        KVMemoryCache::instance().put(config);
        host = std::make_unique<RequestChannelHost>(ChannelMessenger::instance(), AppSettings::openAiBaseUrl(),
                                                    [] { return std::string(); });
    }

    void init()
    {
        server.clearRequests();
        NetUtils::setTimeouts({5000ms, shortLimit, shortLimit});
    }

    void cleanup() { Platform::instance().resetOverrides(); }

    void cleanupTestCase()
    {
        NetUtils::setTimeouts({});
        host.reset();
    }

    // Bytes keep coming but no text: keep-alive comments and blank lines, or a web page, on a
    // connection that stays open. The limit runs from the request; the chat fails with retry.
    void noTextAtAllEndsAsAnErrorWithRetry_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QList<QByteArray>>("chunks");
        const QList<QByteArray> pings{": ping\n\n", "\n", ": ping\n\n", "\n\n", ": ping\n\n"};
        for (Route route : routes())
            QTest::newRow(qPrintable(routeName(route) + ", keep-alive noise only"))
                << route << QByteArray("text/event-stream") << pings;
        const QList<QByteArray> page{"<!DOCTYPE html>\n<html><head><title>Sign in</title></head>\n",
                                     "<body><p>Please sign in to continue.</p></body></html>\n"};
        QTest::newRow("direct, app HTTP client, an HTML page with status 200")
            << Route::directHttpClient << QByteArray("text/html") << page;
        QTest::newRow("direct, host channel, an HTML page with status 200")
            << Route::directChannel << QByteArray("text/html") << page;
    }
    void noTextAtAllEndsAsAnErrorWithRetry()
    {
        QFETCH(Route, route);
        QFETCH(QByteArray, contentType);
        QFETCH(QList<QByteArray>, chunks);
        useRoute(route);
        QList<QByteArray> repeated;
        for (int i = 0; i < 40; ++i)
            repeated += chunks; // noise every 100 ms for far longer than the limit
        answerWith(server, route, streamed(contentType, repeated, true, 100ms));
        auto chat = ask("Anyone there?");
        QTRY_VERIFY_WITH_TIMEOUT(chat->retryVisible(), settleMs);
        QVERIFY(!chat->sending());
        QVERIFY(!chat->stopVisible());
        QCOMPARE(chat->messages()->newest().text, NorvoLocalManager::of().text("netError"));
    }

    // Text, then only noise on an open connection: the limit counts again from the last
    // fragment, the partial reply stays and retry is offered.
    void aStallAfterTextKeepsThePartialReply_data()
    {
        addRouteRows(routes());
    }
    void aStallAfterTextKeepsThePartialReply()
    {
        QFETCH(Route, route);
        useRoute(route);
        QList<QByteArray> chunks{record(route, "Half"), record(route, " a reply")};
        for (int i = 0; i < 60; ++i)
            chunks << (route == Route::service ? QByteArray("\n") : QByteArray(": ping\n\n"));
        answerWith(server, route, streamed("text/event-stream", chunks, true, 100ms));
        auto chat = ask("Tell me everything");
        QTRY_VERIFY_WITH_TIMEOUT(chat->retryVisible(), settleMs);
        QVERIFY(!chat->sending());
        QVERIFY(!chat->stopVisible());
        QCOMPARE(chat->messages()->newest().text, QString("Half a reply"));
    }

    // A transfer that ends with status 200 but without the end of the reply ends the exchange at
    // once (not by the limit, set long here): the partial reply stays, retry is offered.
    void aTransferEndingWithoutTheEndKeepsThePartialReply_data()
    {
        addRouteRows(routes());
    }
    void aTransferEndingWithoutTheEndKeepsThePartialReply()
    {
        QFETCH(Route, route);
        NetUtils::setTimeouts({5000ms, 60s, 60s});
        useRoute(route);
        answerWith(server, route, streamed("text/event-stream", {record(route, "Cut"), record(route, " short")}, false));
        auto chat = ask("And then?");
        QTRY_VERIFY_WITH_TIMEOUT(chat->retryVisible(), settleMs);
        QVERIFY(!chat->sending());
        QCOMPARE(chat->messages()->newest().text, QString("Cut short"));
    }

    // Pieces that cannot be read in the middle of a good reply are skipped; the reply ends well.
    void unreadablePiecesAreSkipped_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::newRow("service stream, a list and an unclosed object among the records")
            << Route::service
            << QList<QByteArray>{serviceRecord("One"),
                                 "norvo_i:[{\"choices\":[{\"delta\":{\"content\":\"x\"}}]}]",
                                 "norvo_i:{\"choices\":[{\"delta\":{\"content\":\"lost\"}}]",
                                 serviceRecord(" two"), "norvo_i:{\"choices\":[{\"delta\":{\"content\":\"lost\"",
                                 endOfReply(Route::service)};
        for (Route route : {Route::directHttpClient, Route::directChannel})
            QTest::newRow(qPrintable(routeName(route) + ", a line that is not UTF-8"))
                << route
                << QList<QByteArray>{directRecord("One"), QByteArray("data: {\"x\":\"\xc3\x28\"}\n\n"),
                                     directRecord(" two"), endOfReply(route)};
    }
    void unreadablePiecesAreSkipped()
    {
        QFETCH(Route, route);
        QFETCH(QList<QByteArray>, chunks);
        useRoute(route);
        answerWith(server, route, streamed("text/event-stream", chunks, false, 20ms));
        auto chat = ask("Count to two");
        QTRY_VERIFY_WITH_TIMEOUT(!chat->sending(), settleMs);
        QVERIFY(!chat->retryVisible());
        QCOMPARE(chat->messages()->newest().text, QString("One two"));
    }
};

QTEST_MAIN(StallsTest)
#include "tst_stalls.moc"
