// The three reply routes on their own, against a local fake that answers both as the service and
// as the OpenAI-compatible server of the own key: what each sends where, how each reports the
// reply (pieces and an end with or without the token count, or the whole reply at once), its
// failures, and that a cancelled route reports nothing more.

#include "OpenAiFakeFixture.h"

#include "chat/ReplyRoute.h"
#include "core/AppSettings.h"

#include <QtTest>
#include <memory>

namespace {

// What a route reported, in order.
struct Heard {
    // Every fragment text joined in arrival order.
    QString fragments;
    // Set by onDone; stays empty until the route ends normally.
    std::optional<ReplyCallbacks::End> end;
    // Set by onError.
    bool failed = false;
    // Counts callbacks of every kind, so a test can require exactly one or none at all.
    int calls = 0;
};

// A fake reply with the given Content-Type whose body is sent as the listed chunks, in order.
FakeReply chunked(const QByteArray &contentType, const QList<QByteArray> &chunks)
{
    FakeReply reply;
    reply.headers = {{"Content-Type", contentType}};
    reply.chunks = chunks;
    return reply;
}

} // namespace

// Registers these types with the meta-type system so they can serve as columns of QTest data
// tables.
Q_DECLARE_METATYPE(ChatRoute)
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class ReplyRoutesTest : public QObject, private OpenAiFakeFixture {
    Q_OBJECT

private:
    // Builds callbacks that only record into heard. Each lambda holds its own shared_ptr copy, so
    // the Heard outlives the test's pointer for as long as the route keeps a callback.
    ReplyCallbacks listening(const std::shared_ptr<Heard> &heard) const
    {
        ReplyCallbacks callbacks;
        callbacks.onFragment = [heard](const QString &fragment) {
            heard->fragments += fragment;
            ++heard->calls;
        };
        callbacks.onDone = [heard](const ReplyCallbacks::End &end) {
            heard->end = end;
            ++heard->calls;
        };
        callbacks.onError = [heard](const std::exception_ptr &) {
            heard->failed = true;
            ++heard->calls;
        };
        return callbacks;
    }

    // The same minimal request for every route: one user message, a token limit of 1000 given as
    // text, and an own key.
    static ReplyRequest request()
    {
        ReplyRequest request;
        request.question = QStringLiteral("Hi");
        request.messages = nlohmann::ordered_json::array({{{"role", "user"}, {"content", "Hi"}}});
        request.uid = QStringLiteral("route-user");
        request.chatName = QStringLiteral("Routes");
        request.maxTokens = QStringLiteral("1000");
        request.ownKey = QStringLiteral("sk-routes");
        return request;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // The service URL and the OpenAI base URL both point at the one fake, so every route's
        // request lands there.
        qputenv("NORVO_SERVICE_URL", fake.baseUrl().toUtf8());
        qputenv("NORVO_OPENAI_URL", QStringLiteral("http://127.0.0.1:%1").arg(fake.port()).toUtf8());
        QVERIFY(start({}, AppSettings::openAiBaseUrl()));
    }

    void init()
    {
        // Each test starts with an empty request log and no handler, so counts and replies from an
        // earlier test do not carry over.
        fake.clearRequests();
        fake.setHandler({});
    }

    void reportsTheReply_data()
    {
        QTest::addColumn<ChatRoute>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("fragments");
        QTest::addColumn<std::optional<QString>>("wholeText");
        QTest::addColumn<std::optional<qint64>>("tokens");
        // The service stream: marked content pieces, then a control object with the count, so the
        // end has tokens but no whole text.
        QTest::newRow("streamed: pieces, then the count")
            << ChatRoute::streamed << "/stream/chat"
            << chunked("text/plain", {"norvo_i:{\"choices\":[{\"delta\":{\"content\":\"Hel\"}}]}",
                                      "norvo_i:{\"choices\":[{\"delta\":{\"content\":\"lo\"}}]}",
                                      "{\"norvo_e\":{\"tokens\":5}}"})
            << "Hello" << std::optional<QString>() << std::optional<qint64>(5);
        // The single reply is one JSON body: no fragments, and the end carries both the text and
        // the count, which arrives as the text "7".
        QTest::newRow("single reply: all at once, with the count")
            << ChatRoute::singleReply << "/norvo/chat" << FakeReply::ok({{"respContent", "Hello"}, {"tokens", "7"}})
            << "" << std::optional<QString>("Hello") << std::optional<qint64>(7);
        // The direct route reads server-sent events ending on [DONE], which carries no count, so
        // the end has neither tokens nor whole text.
        QTest::newRow("direct: pieces, then an end without a count")
            << ChatRoute::direct << "/v1/chat/completions"
            << chunked("text/event-stream", {"data: {\"choices\":[{\"delta\":{\"content\":\"Hel\"}}]}\n\n",
                                             "data: {\"choices\":[{\"delta\":{\"content\":\"lo\"}}]}\n\n",
                                             "data: [DONE]\n\n"})
            << "Hello" << std::optional<QString>() << std::optional<qint64>();
    }

    void reportsTheReply()
    {
        QFETCH(ChatRoute, kind);
        QFETCH(QString, target);
        QFETCH(FakeReply, reply);
        QFETCH(QString, fragments);
        QFETCH(std::optional<QString>, wholeText);
        QFETCH(std::optional<qint64>, tokens);
        // Every request gets this row's reply, whatever its target.
        fake.setHandler([reply](const ReceivedRequest &) { return reply; });
        auto heard = std::make_shared<Heard>();
        const std::unique_ptr<ReplyRoute> route = ReplyRoute::of(kind);

        route->start(request(), listening(heard));

        // Waits up to 10 s for either outcome; failure is checked on its own next, so a wrong
        // outcome gives a clear message.
        QTRY_VERIFY_WITH_TIMEOUT(heard->end || heard->failed, 10000);
        QVERIFY(!heard->failed);
        QCOMPARE(fake.requests().size(), 1);
        // Only the path prefix is compared, so anything after it is allowed; the real target is
        // printed on failure.
        QVERIFY2(fake.requests().first().target.startsWith(target.toUtf8()), fake.requests().first().target);
        QCOMPARE(heard->fragments, fragments);
        // end is set here, since the wait is over and failed is false.
        QCOMPARE(heard->end->wholeText, wholeText);
        QCOMPARE(heard->end->tokens, tokens);
    }

    void failureEndsTheExchange_data()
    {
        QTest::addColumn<ChatRoute>("kind");
        QTest::newRow("streamed") << ChatRoute::streamed;
        QTest::newRow("single reply") << ChatRoute::singleReply;
        QTest::newRow("direct") << ChatRoute::direct;
    }

    void failureEndsTheExchange()
    {
        QFETCH(ChatRoute, kind);
        // A 500 with a plain-text body fails every route.
        fake.setHandler([](const ReceivedRequest &) { return FakeReply::raw(500, "broken"); });
        auto heard = std::make_shared<Heard>();
        const std::unique_ptr<ReplyRoute> route = ReplyRoute::of(kind);

        route->start(request(), listening(heard));

        QTRY_VERIFY_WITH_TIMEOUT(heard->failed, 10000);
        // Exactly one callback, the error, with no fragment or done before or after it.
        QCOMPARE(heard->calls, 1);
    }

    // A cancelled route stays silent, whatever its transfer does after.
    void cancelledRouteReportsNothing_data() { failureEndsTheExchange_data(); }

    void cancelledRouteReportsNothing()
    {
        QFETCH(ChatRoute, kind);
        // A late success for the single-reply route and a late failure for the two streaming ones:
        // either would show as a callback if the cancel were missed.
        FakeReply late = kind == ChatRoute::singleReply ? FakeReply::ok({{"respContent", "Late"}, {"tokens", "1"}})
                                                    : FakeReply::raw(500, "broken");
        // 200 ms leaves time to cancel after the request has reached the fake but before its
        // answer is sent.
        late.delay = std::chrono::milliseconds(200);
        fake.setHandler([late](const ReceivedRequest &) { return late; });
        // A second exchange, not cancelled, runs beside it: once it has ended, the first one's
        // answer (sent earlier, after the same delay) has had its turn too.
        auto cancelled = std::make_shared<Heard>();
        auto witness = std::make_shared<Heard>();
        const std::unique_ptr<ReplyRoute> route = ReplyRoute::of(kind);
        const std::unique_ptr<ReplyRoute> other = ReplyRoute::of(kind);

        route->start(request(), listening(cancelled));
        // Cancels only once the fake has logged the request, so the cancel hits a transfer that is
        // already under way.
        QTRY_COMPARE_WITH_TIMEOUT(fake.requests().size(), 1, 10000);
        route->cancel();
        other->start(request(), listening(witness));

        QTRY_VERIFY_WITH_TIMEOUT(witness->end || witness->failed, 10000);
        // Not even the error reaches the cancelled route.
        QCOMPARE(cancelled->calls, 0);
    }
};

QTEST_MAIN(ReplyRoutesTest)
#include "tst_reply_routes.moc"
