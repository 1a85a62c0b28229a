/*
 * Tests NetUtils: the request it sends (POST, headers, an RC4-enciphered JSON body, the address
 * built from host and path), how it decodes the answer's envelope and SM4-enciphered payload, and
 * how it ends each exchange on failures and timeouts. It also tests BodyPortions and
 * NetException's text form. Requests go to a FakeNorvoService set up once by setUpSession with the
 * temporary directory. Before each test, init clears its recorded requests, handler, the NetUtils
 * timeouts and the stored token, so no state carries over. Replies are scripted with FakeReply,
 * and requestMapAndWait returns the outcome as a MapOutcome.
 */
#include "NetTestSupport.h"
#include "OpenSslCiphers.h"
#include "core/AppSettings.h"
#include "core/LanguageCode.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "network/BodyPortions.h"
#include "network/NetUtils.h"

#include "LocalHttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// The metatype declarations let FakeReply and std::optional<QString> be used as QTest data
// columns.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Returns its argument unchanged; rows use it for envelope JSON written out by hand, as opposed to
// one built by okEnvelope.
QByteArray envelope(const QByteArray &json)
{
    return json;
}

// Builds a success envelope: code 200, msg "success" and, as data, the lower-case hex of the
// payload SM4-enciphered with PKCS#7 padding under the fake service's reply key.
QByteArray okEnvelope(const QByteArray &payloadText)
{
    const QByteArray cipher = OpenSslCiphers::sm4EncryptPadded(FakeNorvoService::replyKey(), payloadText);
    return R"({"code":200,"data":")" + cipher.toHex() + R"(","msg":"success"})";
}

} // namespace

class NetUtilsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // setUpSession uses this directory, so it must exist first.
        QVERIFY(m_home.isValid());
        setUpSession(m_home, m_service);
    }

    void init()
    {
        m_service.clearRequests();
        m_service.setHandler({});
        // Empty timeouts undo any limits that an earlier test set.
        NetUtils::setTimeouts({});
        LoginManager::instance().saveToken(QString());
    }

    void sendsTheIdentifyingHeaders()
    {
        LanguageCode::set(QStringLiteral("en"));
        LoginManager::instance().saveToken(QStringLiteral("uid-7"));
        const MapOutcome outcome = requestMapAndWait(QStringLiteral("/getUserInfo"), nlohmann::ordered_json::object());
        QVERIFY(outcome.payload);
        QCOMPARE(m_service.requests().size(), 1);
        const ReceivedRequest &request = m_service.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        // The path is joined onto the default base address, which ends in /norvo/.
        QCOMPARE(request.target, QByteArray("/norvo/getUserInfo"));
        QCOMPARE(request.header("Token"), QByteArray("uid-7"));
        QCOMPARE(request.header("version"), QByteArray("1.4.0"));
        QCOMPARE(request.header("languageCode"), QByteArray("en"));
        QCOMPARE(request.header("platform"), Platform::instance().operatingSystem().toUtf8());
        QCOMPARE(request.header("systemVersion"), Platform::instance().operatingSystemVersion().toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Content-Length must equal the byte count that actually arrived.
        QCOMPARE(request.header("Content-Length"), QByteArray::number(request.rawBody.size()));
        QVERIFY(!request.header("Cookie"));
        // Sets the language back to zh so later tests do not inherit en.
        LanguageCode::set(QStringLiteral("zh"));
    }

    void anEmptyArgumentMapSendsTheEncipheredBraces()
    {
        requestMapAndWait(QStringLiteral("/deleteAccount"), nlohmann::ordered_json::object());
        QCOMPARE(m_service.requests().size(), 1);
        // An empty argument map is sent as the two bytes "{}" enciphered with the request key, not
        // as an empty body.
        QCOMPARE(m_service.requests().first().rawBody, OpenSslCiphers::rc4(AppSettings::requestKey(), "{}"));
    }

    void argumentsKeepTheirOrderAndIdenticalRequestsGiveIdenticalBytes()
    {
        // ordered_json keeps insertion order, so the body lists zeta, alpha, mid in that order and
        // not sorted.
        nlohmann::ordered_json args;
        args["zeta"] = "1";
        args["alpha"] = "中文";
        args["mid"] = "";
        bool firstDone = false;
        bool secondDone = false;
        // Both requests are issued before the wait, so they are in flight together; their
        // identical raw bodies show each one is enciphered from the first keystream byte.
        NetUtils::requestMap(QStringLiteral("x"), args, [&](auto, auto) { firstDone = true; });
        NetUtils::requestMap(QStringLiteral("x"), args, [&](auto, auto) { secondDone = true; });
        QTRY_VERIFY(firstDone && secondDone);
        QCOMPARE(m_service.requests().size(), 2);
        QCOMPARE(m_service.requests()[0].rawBody, m_service.requests()[1].rawBody);
        // body is the plaintext the fake service recovered from rawBody.
        QCOMPARE(m_service.requests()[0].body, QStringLiteral(R"({"zeta":"1","alpha":"中文","mid":""})").toUtf8());
    }

    void anExplicitTokenWinsOverTheStoredOne()
    {
        LoginManager::instance().saveToken(QStringLiteral("stored"));
        // The fourth argument is the explicit token, and it replaces the stored one.
        requestMapAndWait(QStringLiteral("/getUserInfo"), {}, {}, QStringLiteral("explicit"));
        QCOMPARE(m_service.requests().first().header("Token"), QByteArray("explicit"));
    }

    void aRequestRightAfterSaveTokenCarriesTheNewToken()
    {
        LoginManager::instance().saveToken(QStringLiteral("old"));
        // Of two saves, the later one is sent.
        LoginManager::instance().saveToken(QStringLiteral("new"));
        bool done = false;
        NetUtils::requestMap(QStringLiteral("/getUserInfo"), {}, [&](auto, auto) { done = true; });
        // The token is read when the call is made, not when the request leaves.
        LoginManager::instance().saveToken(QStringLiteral("later"));
        QTRY_VERIFY(done);
        QCOMPARE(m_service.requests().first().header("Token"), QByteArray("new"));
    }

    void hostReplacesTheBaseAddressUnlessEmpty_data()
    {
        QTest::addColumn<QString>("hostSuffix"); // appended to http://127.0.0.1:<port>; "-" = empty host
        QTest::addColumn<QByteArray>("target");
        // An empty host falls back to the default base; any other host replaces it whole, and the
        // path is appended with no slash added, so "/other" plus "appConfig" gives
        // "/otherappConfig".
        QTest::newRow("empty host") << QString("-") << QByteArray("/norvo/appConfig");
        QTest::newRow("other prefix") << QString("/other/") << QByteArray("/other/appConfig");
        QTest::newRow("no trailing slash") << QString("/other") << QByteArray("/otherappConfig");
    }
    void hostReplacesTheBaseAddressUnlessEmpty()
    {
        QFETCH(QString, hostSuffix);
        QFETCH(QByteArray, target);
        // "-" marks the empty-host row; other rows put the suffix after the fake's own address and
        // port.
        const QString host = hostSuffix == QLatin1String("-")
                                 ? QString()
                                 : QStringLiteral("http://127.0.0.1:%1").arg(m_service.port()) + hostSuffix;
        requestMapAndWait(QStringLiteral("appConfig"), {}, host);
        QCOMPARE(m_service.requests().size(), 1);
        QCOMPARE(m_service.requests().first().target, target);
    }

    void joinsPathAndBaseAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("joined");
        // A leading slash on the path is dropped to avoid a double slash.
        QTest::newRow("leading slash") << "https://h.example/norvo/" << "/login2" << "https://h.example/norvo/login2";
        QTest::newRow("no leading slash") << "https://h.example/norvo/" << "login2" << "https://h.example/norvo/login2";
        QTest::newRow("scheme kept") << "http://h:8/norvo/" << "//x" << "http://h:8/norvo/x";
        QTest::newRow("inner doubles") << "http://h//a//" << "/b" << "http://h/a/b";
    }
    void joinsPathAndBaseAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, joined);
        QCOMPARE(NetUtils::joinUrl(base, path), joined);
    }

    void decodesTheEnvelope_data()
    {
        QTest::addColumn<QByteArray>("body");
        // A code of 401 becomes needLogin; other codes that are not 200 (500 and 0 here) become
        // internalError, with a null or missing msg shown as "null".
        QTest::addColumn<QString>("expected"); // "payload:<json>", "needLogin:<msg>", "internalError:<msg>", "decode"
        QTest::newRow("success") << okEnvelope(R"({"respCode":"1"})") << R"(payload:{"respCode":"1"})";
        QTest::newRow("401 with message") << envelope(R"({"code":401,"msg":"sign in"})") << "needLogin:sign in";
        QTest::newRow("refusal with null msg") << envelope(R"({"code":500,"data":null,"msg":null})") << "internalError:null";
        QTest::newRow("refusal without msg") << envelope(R"({"code":0})") << "internalError:null";
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << "decode";
        QTest::newRow("empty body") << QByteArray() << "decode";
        QTest::newRow("array") << QByteArray("[200]") << "decode";
        // code must be a JSON integer: the text "200" and 200.5 are both decode errors.
        QTest::newRow("code as text") << envelope(R"({"code":"200","data":""})") << "decode";
        QTest::newRow("code with fraction") << envelope(R"({"code":200.5})") << "decode";
        QTest::newRow("msg not text") << envelope(R"({"code":401,"msg":5})") << "decode";
        // A success needs data as even-length hex.
        QTest::newRow("data missing") << envelope(R"({"code":200})") << "decode";
        QTest::newRow("data odd length") << envelope(R"({"code":200,"data":"abc"})") << "decode";
        QTest::newRow("data not hex") << envelope(R"({"code":200,"data":"zz"})") << "decode";
        // The deciphered payload must be UTF-8 and a JSON object.
        QTest::newRow("payload not UTF-8") << okEnvelope("{\"a\":\"\xff\"}") << "decode";
        QTest::newRow("payload an array") << okEnvelope("[1,2]") << "decode";
        QTest::newRow("payload not JSON") << okEnvelope("respCode=1") << "decode";
        // The envelope itself must be UTF-8; 0xC3 starts a two-byte sequence with nothing after
        // it.
        QTest::newRow("envelope not UTF-8") << QByteArray("{\"code\":401,\"msg\":\"\xc3\"}") << "decode";
    }
    // Folds the three outcomes into one string: the dumped payload, the NetException code name and
    // message, or "decode" for ReplyDecodeError.
    void decodesTheEnvelope()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QString actual;
        try {
            // dump() without an indent gives compact text such as {"respCode":"1"}, matching the
            // expected string byte for byte.
            actual = QStringLiteral("payload:") + QString::fromStdString(NetUtils::decodeEnvelope(body).dump());
        } catch (const NetException &error) {
            actual = NetException::codeName(error.code()) + QLatin1Char(':')
                     + error.message().value_or(QStringLiteral("null"));
        } catch (const ReplyDecodeError &) {
            actual = QStringLiteral("decode");
        }
        QCOMPARE(actual, expected);
    }

    void endsEveryExchangeAsTheServiceAnswered_data()
    {
        QTest::addColumn<FakeReply>("reply");
        // Any HTTP status other than 200 is unknown, even with a valid envelope (the 500 row); 204
        // with no body is a decode error, because an empty body is not JSON; a connection closed
        // with no answer is unknown.
        QTest::addColumn<QString>("expected"); // "payload", "decode" or a NetErrorType name
        QTest::newRow("success") << FakeReply::ok({{"respCode", "1"}}) << "payload";
        QTest::newRow("HTTP 500 with a valid envelope") << FakeReply::raw(500, okEnvelope("{}")) << "unknown";
        QTest::newRow("HTTP 404") << FakeReply::raw(404, "missing") << "unknown";
        QTest::newRow("HTTP 204 no body") << FakeReply::raw(204, {}) << "decode";
        QTest::newRow("closed without an answer") << [] {
            FakeReply reply;
            reply.closeWithoutAnswer = true;
            return reply;
        }() << "unknown";
        QTest::newRow("refusal") << FakeReply::refusal(500, QStringLiteral("busy")) << "internalError";
        QTest::newRow("needs sign-in") << FakeReply::refusal(401, QStringLiteral("again")) << "needLogin";
        // okPayloadBytes enciphers raw bytes, so a payload that is not UTF-8, or is not an object,
        // can be sent inside an otherwise valid envelope.
        QTest::newRow("payload not UTF-8") << FakeReply::okPayloadBytes("{\"a\":\"\xe4\"}") << "decode";
        QTest::newRow("payload not an object") << FakeReply::okPayloadBytes("\"text\"") << "decode";
    }
    void endsEveryExchangeAsTheServiceAnswered()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, expected);
        // The scripted reply is keyed by the path "probe" requested below.
        m_service.setReply(QStringLiteral("probe"), reply);
        const MapOutcome outcome = requestMapAndWait(QStringLiteral("probe"), {});
        QVERIFY(outcome.finished);
        QCOMPARE(bool(outcome.payload), expected == QLatin1String("payload"));
        if (expected == QLatin1String("decode"))
            QVERIFY(outcome.isDecodeError());
        else if (expected != QLatin1String("payload"))
            QCOMPARE(NetException::codeName(outcome.netException().value().code()), expected);
    }

    void aRefusedConnectionIsATransportFailure()
    {
        QTcpServer closed;
        // Port 0 lets the system pick a free port; closing the server then leaves nothing
        // listening there, so the connection is refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        const MapOutcome outcome
            = requestMapAndWait(QStringLiteral("x"), {}, QStringLiteral("http://127.0.0.1:%1/norvo/").arg(port));
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.netException().value().code(), NetErrorType::unknown);
    }

    void aServerThatNeverAnswersTimesOut()
    {
        // As this and the next test show, the first value is the connect limit and the second the
        // receive limit.
        NetUtils::setTimeouts({std::chrono::milliseconds(5000), std::chrono::milliseconds(300)});
        FakeReply silent;
        silent.neverAnswer = true;
        m_service.setReply(QStringLiteral("silent"), silent);
        const MapOutcome outcome = requestMapAndWait(QStringLiteral("silent"), {});
        QVERIFY(outcome.finished);
        const NetException error = outcome.netException().value();
        QCOMPARE(error.code(), NetErrorType::unknown);
        // On failure, QVERIFY2 prints the error's text form.
        QVERIFY2(error.message()->startsWith(QLatin1String("Receive timed out")), qPrintable(error.toString()));
    }

    void theConnectLimitCoversTheTimeBeforeTheRequestIsSent()
    {
        // A zero connect limit runs out before the request is sent, even though the local server
        // is listening.
        NetUtils::setTimeouts({std::chrono::milliseconds(0), std::chrono::milliseconds(5000)});
        const MapOutcome outcome = requestMapAndWait(QStringLiteral("x"), {});
        QVERIFY(outcome.finished);
        const NetException error = outcome.netException().value();
        QVERIFY2(error.message()->startsWith(QLatin1String("Connection timed out")), qPrintable(error.toString()));
    }

    void aSlowFirstAnswerWithinTheLimitArrives()
    {
        NetUtils::setTimeouts({std::chrono::milliseconds(5000), std::chrono::milliseconds(2000)});
        FakeReply slow = FakeReply::ok({{"respCode", "1"}});
        // A 200 ms delay stays within the 2000 ms receive limit.
        slow.delay = std::chrono::milliseconds(200);
        m_service.setReply(QStringLiteral("slow"), slow);
        QVERIFY(requestMapAndWait(QStringLiteral("slow"), {}).payload);
    }

    void onceDataFlowsNoLimitApplies()
    {
        NetUtils::setTimeouts({std::chrono::milliseconds(5000), std::chrono::milliseconds(300)});
        const QByteArray body = okEnvelope(R"({"respCode":"1"})");
        FakeReply trickle = FakeReply::raw(200, {});
        // The body comes in two chunks, 10 bytes and the rest, 700 ms apart; that gap is longer
        // than the 300 ms receive limit, yet the reply succeeds, so the limit stops applying once
        // data has arrived.
        trickle.chunks = {body.left(10), body.mid(10)};
        trickle.chunkInterval = std::chrono::milliseconds(700);
        m_service.setReply(QStringLiteral("trickle"), trickle);
        const MapOutcome outcome = requestMapAndWait(QStringLiteral("trickle"), {});
        QVERIFY(outcome.payload);
        QCOMPARE(outcome.payload->value("respCode", ""), std::string("1"));
    }

    // A body that arrived faster than it was taken (a megabyte waiting in the reply) is handed on a
    // portion per turn of the event loop, whole and in order, and the end comes once, after the last.
    void aWaitingBodyIsTakenAPortionPerTurn()
    {
        QByteArray body;
        // Grows the body to at least 16 portions plus 100 bytes, so it spans at least 17 portions.
        for (int i = 0; body.size() < 16 * BodyPortions::perTurn + 100; ++i)
            body += "record " + QByteArray::number(i) + "\n";
        LocalHttpServer server;
        server.setHandler([&body](QTcpSocket *connection, const LocalHttpServer::Request &) {
            LocalHttpServer::answer(connection, 200, "OK", {{"Content-Type", "text/plain"}}, body);
        });
        QNetworkAccessManager client;
        QNetworkReply *reply = client.get(QNetworkRequest(QUrl(server.baseUrl() + "/body")));
        // Waiting for the reply to finish leaves the whole body buffered before BodyPortions is
        // created.
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->bytesAvailable(), body.size());

        QList<QByteArray> portions;
        int ends = 0;
        // The constructor hands on one portion at once; takeRest delivers the rest at later turns
        // and then calls the end callback.
        auto *taker = new BodyPortions(reply, [&portions](const QByteArray &bytes) { portions << bytes; });
        taker->takeRest([&] { ++ends; });
        QCOMPARE(portions.size(), 1); // one now, the rest at later turns
        QCOMPARE(portions.constFirst().size(), BodyPortions::perTurn);
        QTRY_COMPARE(ends, 1);
        QCOMPARE(portions.join(), body);
        // Ceiling division: with perTurn 1000 and a body of 16105 bytes, (16105 + 999) / 1000
        // gives 17 portions.
        QCOMPARE(portions.size(), int((body.size() + BodyPortions::perTurn - 1) / BodyPortions::perTurn));
        QCOMPARE(ends, 1);
        delete reply;
    }

    void netExceptionTextForm_data()
    {
        QTest::addColumn<std::optional<QString>>("message");
        // The code is passed as an int in the data column and cast back to NetErrorType.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Code names are prefixed with "NetErrorType.", and an absent message prints as null.
        QTest::newRow("needLogin") << std::optional<QString>("expired") << int(NetErrorType::needLogin)
                                   << "NetException{message: expired, code: NetErrorType.needLogin}";
        QTest::newRow("internalError, no message") << std::optional<QString>() << int(NetErrorType::internalError)
                                                   << "NetException{message: null, code: NetErrorType.internalError}";
        QTest::newRow("unknown") << std::optional<QString>("x") << int(NetErrorType::unknown)
                                 << "NetException{message: x, code: NetErrorType.unknown}";
    }
    void netExceptionTextForm()
    {
        QFETCH(std::optional<QString>, message);
        QFETCH(int, code);
        QFETCH(QString, text);
        const NetException error(message, static_cast<NetErrorType>(code));
        QCOMPARE(error.toString(), text);
        // what() returns the same text, as UTF-8.
        QCOMPARE(QString::fromUtf8(error.what()), text);
    }

private:
    // QTemporaryDir removes its directory by default when the test object is destroyed.
    QTemporaryDir m_home;
    FakeNorvoService m_service;
};

QTEST_MAIN(NetUtilsTest) // Platform reads the palette: a GUI application is needed
#include "tst_netutils.moc"
