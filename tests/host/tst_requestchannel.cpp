#include "LocalHttpServer.h"
#include "RequestChannelHost.h"
#include "channel/ChannelMessenger.h"
#include "channel/NativeChannel.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <memory>

// Answers every request the same way: at once with a whole body, or streamed, the test then
// sending each piece of the body as its own chunk when it chooses.
class ScriptedServer {
public:
    ScriptedServer()
    {
        m_http.setHandler([this](QTcpSocket *connection, const LocalHttpServer::Request &request) {
            m_requests.append(request);
            if (!m_streamed) {
                LocalHttpServer::answer(connection, m_status, LocalHttpServer::reasonPhrase(m_status),
                                        {{"Content-Type", "application/json"}}, m_body);
                return;
            }
            m_streamClient = connection;
            m_streamClientDisconnected = false;
            QObject::connect(connection, &QTcpSocket::disconnected, connection, [this] { m_streamClientDisconnected = true; });
            LocalHttpServer::startChunks(connection, m_status, LocalHttpServer::reasonPhrase(m_status),
                                         {{"Content-Type", "text/event-stream"}});
        });
    }

    QString baseUrl() const { return m_http.baseUrl(); }
    void answerWith(int status, const QByteArray &body)
    {
        m_streamed = false;
        m_status = status;
        m_body = body;
    }
    void answerStreamed(int status = 200)
    {
        m_streamed = true;
        m_status = status;
    }
    void sendPiece(const QByteArray &piece)
    {
        if (m_streamClient)
            LocalHttpServer::sendChunk(m_streamClient, piece);
    }
    void finishStream()
    {
        if (m_streamClient)
            LocalHttpServer::endChunks(m_streamClient);
    }
    const QList<LocalHttpServer::Request> &requests() const { return m_requests; }
    bool hasStreamClient() const { return !m_streamClient.isNull(); }
    bool streamClientDisconnected() const { return m_streamClientDisconnected; }

private:
    LocalHttpServer m_http;
    QList<LocalHttpServer::Request> m_requests;
    int m_status = 200;
    QByteArray m_body;
    bool m_streamed = false;
    QPointer<QTcpSocket> m_streamClient;
    bool m_streamClientDisconnected = false;
};

// The host's side of the request channel, driven through the application's side over the
// process-wide messenger, against a real HTTP server on 127.0.0.1.
class RequestChannelTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_server = std::make_unique<ScriptedServer>();
        m_proxy.clear();
        startHost(m_server->baseUrl());
    }

    void cleanup()
    {
        m_host.reset();
        m_server.reset();
    }

    void sendRequest_data()
    {
        QTest::addColumn<bool>("isGet");
        QTest::addColumn<QString>("requestData");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("responseBody");
        QTest::addColumn<QByteArray>("sentMethod");
        QTest::addColumn<QByteArray>("sentBody");
        QTest::newRow("GET ignores requestData")
            << true << "{\"ignored\":true}" << 200 << QByteArray("{\"ok\":1}") << QByteArray("GET") << QByteArray();
        QTest::newRow("POST sends requestData")
            << false << "{\"q\":\"\u4f60\u597d\"}" << 200 << QByteArray("done") << QByteArray("POST")
            << QByteArray("{\"q\":\"\xe4\xbd\xa0\xe5\xa5\xbd\"}");
        QTest::newRow("401 is a completed transfer with its body")
            << true << "" << 401 << QByteArray("{\"error\":{\"message\":\"Incorrect API key\"}}") << QByteArray("GET")
            << QByteArray();
    }

    void sendRequest()
    {
        QFETCH(bool, isGet);
        QFETCH(QString, requestData);
        QFETCH(int, status);
        QFETCH(QByteArray, responseBody);
        QFETCH(QByteArray, sentMethod);
        QFETCH(QByteArray, sentBody);
        m_server->answerWith(status, responseBody);

        const NativeChannel::Response response = request(m_server->baseUrl() + "/v1/usage?date=2024-01-01",
                                                         requestData, isGet, {});
        QCOMPARE(response.state, QStringLiteral("1"));
        QVERIFY(response.errorCode.isEmpty());
        QCOMPARE(response.data, QString::fromUtf8(responseBody));
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().method, sentMethod);
        QCOMPARE(m_server->requests().first().target, QByteArray("/v1/usage?date=2024-01-01"));
        QCOMPARE(m_server->requests().first().body, sentBody);
    }

    void headerLines_data()
    {
        QTest::addColumn<NativeChannel::Headers>("headers");
        QTest::addColumn<QList<QByteArray>>("sentLines");
        QTest::newRow("empty map adds no line") << NativeChannel::Headers() << QList<QByteArray>{"Host", "Accept"};
        QTest::newRow("one line per entry, in the map's order")
            << NativeChannel::Headers{{"Zeta", "z"}, {"Authorization", "Bearer k"}, {"Accept-Language", "en"}}
            << QList<QByteArray>{"Host", "Accept", "Zeta: z", "Authorization: Bearer k", "Accept-Language: en"};
    }

    void headerLines()
    {
        QFETCH(NativeChannel::Headers, headers);
        QFETCH(QList<QByteArray>, sentLines);
        m_server->answerWith(200, "{}");
        QCOMPARE(request(m_server->baseUrl() + "/", {}, true, headers).state, QStringLiteral("1"));
        QList<QByteArray> lines;
        for (const auto &[name, value] : m_server->requests().first().headers) {
            // Host and Accept are libcurl's own; their values depend on the port.
            lines.append(name == "Host" || name == "Accept" ? name : name + ": " + value);
        }
        QCOMPARE(lines, sentLines);
    }

    void proxyText_data()
    {
        QTest::addColumn<QString>("proxyText");
        QTest::addColumn<QString>("state");
        QTest::newRow("empty text ignores the proxy environment") << "" << "1";
        // The same dead proxy given as proxy text is used, so the request fails.
        QTest::newRow("proxy text is used") << "127.0.0.1:%1" << "0";
    }

    void proxyText()
    {
        QFETCH(QString, proxyText);
        QFETCH(QString, state);
        const QByteArray deadProxy = "http://127.0.0.1:" + QByteArray::number(LocalHttpServer::closedPort());
        const QList<QByteArray> variables{"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY"};
        for (const QByteArray &variable : variables)
            qputenv(variable, deadProxy);
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
        const QString deadPort = QString::fromLatin1(deadProxy.mid(deadProxy.lastIndexOf(':') + 1));
        m_proxy = (proxyText.contains("%1") ? proxyText.arg(deadPort) : proxyText).toStdString();
        m_server->answerWith(200, "direct");

        const NativeChannel::Response response = request(m_server->baseUrl() + "/", {}, true, {});
        for (const QByteArray &variable : variables)
            qunsetenv(variable);
        QCOMPARE(response.state, state);
        if (state == "1")
            QCOMPARE(response.data, QStringLiteral("direct"));
    }

    void refusedRequestIsAFailureReply()
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::closedPort());
        const NativeChannel::Response response = request(url, {}, true, {});
        QCOMPARE(response.state, QStringLiteral("0"));
        QCOMPARE(response.errorCode, QStringLiteral("400"));
        QVERIFY(!response.data.isEmpty());
    }

    void streamPiecesArriveInOrderThenTheEnd_data()
    {
        QTest::addColumn<QString>("baseSuffix");
        QTest::newRow("base address without a slash") << "";
        QTest::newRow("base address ending in a slash") << "/";
    }
    void streamPiecesArriveInOrderThenTheEnd()
    {
        QFETCH(QString, baseSuffix);
        startHost(m_server->baseUrl() + baseSuffix);
        m_server->answerStreamed();
        EventStream *stream = NativeChannel::enableEventReceiver(this);
        QSignalSpy data(stream, &EventStream::dataReceived);
        QSignalSpy errors(stream, &EventStream::errorReceived);
        QSignalSpy ends(stream, &EventStream::ended);
        NativeChannel::sendStreamRequest(QStringLiteral("{\"stream\":true}"), QStringLiteral("sk-test"));

        QTRY_VERIFY(m_server->hasStreamClient());
        const LocalHttpServer::Request &sent = m_server->requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.target, QByteArray("/v1/chat/completions"));
        QCOMPARE(sent.header("Content-Type"), std::optional<QByteArray>("application/json"));
        QCOMPARE(sent.header("Authorization"), std::optional<QByteArray>("Bearer sk-test"));
        QCOMPARE(sent.body, QByteArray("{\"stream\":true}"));

        const QList<QByteArray> pieces{"data: {\"a\":1}\n\n", "data: {\"b\":", "2}\n\ndata: [DONE]\n\n"};
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            m_server->sendPiece(pieces[i]);
            QTRY_COMPARE(data.size(), i + 1);
        }
        m_server->finishStream();
        QTRY_COMPARE(m_host->runningTransfers(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(data.size(), pieces.size());
        for (qsizetype i = 0; i < pieces.size(); ++i)
            QCOMPARE(data[i].first().toByteArray(), pieces[i]);
        QCOMPARE(errors.size(), 0);
        QTRY_COMPARE(ends.size(), 1); // the end of the transfer is an event
    }

    void refusedStreamGivesErrorEvent()
    {
        startHost(QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::closedPort()));
        EventStream *stream = NativeChannel::enableEventReceiver(this);
        QSignalSpy data(stream, &EventStream::dataReceived);
        QSignalSpy errors(stream, &EventStream::errorReceived);
        NativeChannel::sendStreamRequest(QStringLiteral("{}"), QStringLiteral("sk-test"));

        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("400"));
        QVERIFY(!errors.first().at(1).toString().isEmpty());
        QCOMPARE(errors.first().at(2), QVariant(false));
        QCOMPARE(data.size(), 0);
    }

    void failedStatusGivesOneErrorRecord_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("record");
        QTest::newRow("OpenAI error object") << 401
                                             << QByteArray("{\"error\":{\"message\":\"Incorrect API key provided.\","
                                                           "\"type\":\"invalid_request_error\"}}")
                                             << "norvo_error:401 Incorrect API key provided.";
        QTest::newRow("plain text body") << 500 << QByteArray("upstream\nbroken") << "norvo_error:500 upstream broken";
        QTest::newRow("no body") << 429 << QByteArray() << "norvo_error:429";
    }

    void failedStatusGivesOneErrorRecord()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, record);
        m_server->answerWith(status, body);
        EventStream *stream = NativeChannel::enableEventReceiver(this);
        QSignalSpy data(stream, &EventStream::dataReceived);
        QSignalSpy errors(stream, &EventStream::errorReceived);
        NativeChannel::sendStreamRequest(QStringLiteral("{}"), QStringLiteral("sk-revoked"));

        QTRY_COMPARE(data.size(), 1);
        QTRY_COMPARE(m_host->runningTransfers(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.first().first().toString(), record);
        QCOMPARE(errors.size(), 0);
    }

    void closingSubscriptionDuringStream()
    {
        m_server->answerStreamed();
        auto *stream = NativeChannel::enableEventReceiver();
        QSignalSpy data(stream, &EventStream::dataReceived);
        NativeChannel::sendStreamRequest(QStringLiteral("{}"), QStringLiteral("sk-test"));
        QTRY_VERIFY(m_server->hasStreamClient());
        m_server->sendPiece("data: one\n\n");
        QTRY_COMPARE(data.size(), 1);

        delete stream; // the host's sink is cleared while the job still runs
        m_server->sendPiece("data: two\n\n");
        m_server->sendPiece("data: [DONE]\n\n");
        m_server->finishStream();
        QTRY_COMPARE(m_host->runningTransfers(), 0);
        QCoreApplication::processEvents();
    }

    void cancelEndsTheRunningStream()
    {
        m_server->answerStreamed();
        // Subscribed straight on the messenger, so that only the host can keep events away.
        EventStream *stream = ChannelMessenger::instance().listen(NativeChannel::eventChannelName, {}, this);
        QSignalSpy data(stream, &EventStream::dataReceived);
        QSignalSpy errors(stream, &EventStream::errorReceived);
        NativeChannel::sendStreamRequest(QStringLiteral("{}"), QStringLiteral("sk-test"));
        QTRY_VERIFY(m_server->hasStreamClient());
        m_server->sendPiece("data: one\n\n");
        QTRY_COMPARE(data.size(), 1);

        ChannelMessenger::instance().invokeMethod(NativeChannel::methodChannelName, QStringLiteral("cancelStreamRequest"));
        QCoreApplication::processEvents(); // the host handles the call
        m_server->sendPiece("data: two\n\n"); // already on its way when the job notices

        QTRY_VERIFY(m_server->streamClientDisconnected());
        QTRY_COMPARE(m_host->runningTransfers(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(data.size(), 1);
        QCOMPARE(errors.size(), 0);
        QVERIFY(stream->isListening()); // the subscription itself stays
    }

    void applicationDropsEventsOfCancelledExchange()
    {
        m_server->answerStreamed();
        EventStream *stream = NativeChannel::enableEventReceiver(this);
        QSignalSpy data(stream, &EventStream::dataReceived);
        NativeChannel::sendStreamRequest(QStringLiteral("{}"), QStringLiteral("sk-test"));
        QTRY_VERIFY(m_server->hasStreamClient());
        m_server->sendPiece("data: one\n\n");
        QTRY_COMPARE(data.size(), 1);

        NativeChannel::cancelStreamRequest();
        QVERIFY(!stream->isListening());
        QTRY_VERIFY(m_server->streamClientDisconnected());
        QTRY_COMPARE(m_host->runningTransfers(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(data.size(), 1);
    }

    void getProxyAnswersTheReadersText()
    {
        m_proxy = "http=proxy.example:8080;https=proxy.example:8443";
        QString proxy;
        bool answered = false;
        NativeChannel::getWindowsProxy(this, [&](const QString &text) {
            proxy = text;
            answered = true;
        });
        QTRY_VERIFY(answered);
        QCOMPARE(proxy, QString::fromStdString(m_proxy));
    }

    void unknownMethodIsNotImplemented()
    {
        std::optional<MethodResult> result;
        ChannelMessenger::instance().invokeMethod(NativeChannel::methodChannelName, QStringLiteral("launchRocket"), {},
                                                  this, [&](const MethodResult &answer) { result = answer; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->kind, MethodResult::Kind::notImplemented);
    }

private:
    void startHost(const QString &openAiBaseUrl)
    {
        m_host.reset();
        m_host = std::make_unique<RequestChannelHost>(ChannelMessenger::instance(), openAiBaseUrl,
                                                      [this] { return m_proxy; });
    }

    NativeChannel::Response request(const QString &url, const QString &requestData, bool isGet,
                                    const NativeChannel::Headers &headers)
    {
        std::optional<NativeChannel::Response> response;
        NativeChannel::sendRequest(url, requestData, isGet, headers, this,
                                   [&](const NativeChannel::Response &answer) { response = answer; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(response.has_value(), 10000); }();
        return response.value_or(NativeChannel::Response{});
    }

    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<RequestChannelHost> m_host;
    std::string m_proxy;
};

QTEST_MAIN(RequestChannelTest)
#include "tst_requestchannel.moc"
