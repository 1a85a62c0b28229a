/*
 * Tests the channel layer inside a Qt event loop: ChannelValue copying, method calls and replies
 * through ChannelMessenger, event streams through EventSink and EventStream, NativeChannel's
 * cancel path and proxy redaction. Handlers are registered on the messenger before invokeMethod or
 * listen is called. Results are awaited with QTRY_* because delivery to the UI thread is queued.
 * Several tests hand replies or sinks to std::thread workers and join them before checking.
 */
#include "channel/ChannelMessenger.h"
#include "channel/ChannelValue.h"
#include "channel/EventSink.h"
#include "channel/NativeChannel.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <stdexcept>
#include <thread>

// The in-process messenger: values are copied when they cross, and whatever a host does on
// other threads reaches the application on the UI thread only, and only while it listens.
class ChannelTest : public QObject {
    Q_OBJECT

private slots:
    void copyOwnsItsBuffers()
    {
        const QByteArray bytes("piece of a body");
        const QString text = QStringLiteral("你好");
        // The list mixes a string, an int, a double, a bool and a null QVariant, so copy must
        // accept each of these kinds.
        const QVariantMap original{{"bytes", bytes}, {"list", QVariantList{text, 1, 2.5, true, QVariant()}}};
        const QVariant copy = ChannelValue::copy(original);
        QCOMPARE(copy, QVariant(original));
        // The contents are equal but the data pointers differ, which shows a deep copy; a shared
        // Qt buffer would leave both pointers the same.
        QVERIFY(copy.toMap().value("bytes").toByteArray().constData() != bytes.constData());
        QVERIFY(copy.toMap().value("list").toList().first().toString().constData() != text.constData());
    }

    // Each row hides an unsupported type at a different depth (top level, inside a list, inside a
    // map), so the check must recurse.
    void copyRejectsForeignTypes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("date-time") << QVariant(QDateTime::currentDateTime());
        QTest::newRow("nested in a list") << QVariant(QVariantList{1, QVariant::fromValue(QPoint(1, 2))});
        QTest::newRow("nested in a map") << QVariant(QVariantMap{{"at", QVariant::fromValue(QSize(1, 2))}});
    }

    void copyRejectsForeignTypes()
    {
        QFETCH(QVariant, value);
        QVERIFY(!ChannelValue::isChannelValue(value));
        // Rejection is signalled by throwing std::invalid_argument, not by returning an empty
        // value.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ChannelValue::copy(value));
    }

    void unknownChannelOrMethodIsNotImplemented()
    {
        ChannelMessenger messenger;
        // The handler answers notImplemented to every method. The second call therefore tests a
        // known channel with an unknown method, while the first uses a channel that has no
        // handler.
        messenger.setMethodCallHandler("host", [](const QString &, const QVariant &, const MethodReply &reply) {
            reply.notImplemented();
        });
        std::optional<MethodResult> unknownChannel;
        std::optional<MethodResult> unknownMethod;
        messenger.invokeMethod("nobody", "m", {}, nullptr, [&](const MethodResult &r) { unknownChannel = r; });
        messenger.invokeMethod("host", "m", {}, nullptr, [&](const MethodResult &r) { unknownMethod = r; });
        // Results arrive later through the event loop, so QTRY_VERIFY keeps spinning it until both
        // callbacks have run.
        QTRY_VERIFY(unknownChannel && unknownMethod);
        QCOMPARE(unknownChannel->kind, MethodResult::Kind::notImplemented);
        QCOMPARE(unknownMethod->kind, MethodResult::Kind::notImplemented);
    }

    void replyFromWorkerArrivesOnUiThread()
    {
        ChannelMessenger messenger;
        std::thread worker;
        messenger.setMethodCallHandler("host", [&](const QString &method, const QVariant &arguments,
                                                   const MethodReply &reply) {
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            // The reply is copied into a worker thread and answered there, yet the callback must
            // still run on the application thread.
            worker = std::thread([reply, answer = method + arguments.toString()] { reply.success(answer); });
        });
        std::optional<MethodResult> result;
        QThread *replyThread = nullptr;
        messenger.invokeMethod("host", "echo:", "hi", nullptr, [&](const MethodResult &r) {
            result = r;
            replyThread = QThread::currentThread();
        });
        QTRY_VERIFY(result.has_value());
        // Joined before the test returns, because destroying a joinable std::thread calls
        // std::terminate.
        worker.join();
        QCOMPARE(result->value.toString(), QStringLiteral("echo:hi"));
        QCOMPARE(replyThread, QCoreApplication::instance()->thread());
    }

    void replyIsDroppedWhenCallerIsGone()
    {
        ChannelMessenger messenger;
        std::optional<MethodReply> kept;
        messenger.setMethodCallHandler("host", [&](const QString &, const QVariant &, const MethodReply &reply) {
            kept = reply;
        });
        bool called = false;
        auto *caller = new QObject;
        // caller acts as the context object: deleting it before the reply is answered must
        // suppress the callback.
        messenger.invokeMethod("host", "m", {}, caller, [&](const MethodResult &) { called = true; });
        QTRY_VERIFY(kept.has_value());
        delete caller;
        kept->success(1);
        // One pass of the event loop lets any queued delivery run, so a callback that had not been
        // dropped would set called.
        QCoreApplication::processEvents();
        QVERIFY(!called);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, kept->success(2)); // answered once only
    }

    void eventsFromWorkerArriveInOrderOnUiThread()
    {
        ChannelMessenger messenger;
        std::shared_ptr<EventSink> sink;
        messenger.setStreamHandler("events", [&](const QVariant &, std::shared_ptr<EventSink> s) { sink = s; }, {});
        EventStream *stream = messenger.listen("events", {}, this);
        QList<int> received;
        bool allOnUiThread = true;
        connect(stream, &EventStream::dataReceived, this, [&](const QVariant &value) {
            received.append(value.toInt());
            allOnUiThread = allOnUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        QTRY_VERIFY(sink != nullptr);
        // 200 events from one worker thread must keep their send order after being passed to the
        // UI thread.
        std::thread worker([sink] {
            for (int i = 0; i < 200; ++i)
                sink->success(i);
        });
        worker.join();
        QTRY_COMPARE(received.size(), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(received[i], i);
        QVERIFY(allOnUiThread);
    }

    void cancelledStreamReceivesNothingMore()
    {
        ChannelMessenger messenger;
        std::shared_ptr<EventSink> sink;
        int cancels = 0;
        messenger.setStreamHandler(
            "events", [&](const QVariant &, std::shared_ptr<EventSink> s) { sink = s; },
            [&](const QVariant &) { ++cancels; });
        EventStream *stream = messenger.listen("events", {}, this);
        QSignalSpy data(stream, &EventStream::dataReceived);
        QTRY_VERIFY(sink != nullptr);
        // This event is sent before cancel but may still be queued; the spy's count of zero shows
        // that queued events are discarded too.
        sink->success("queued before the cancel");
        stream->cancel();
        sink->success("sent after the cancel");
        // The sink closes as soon as the stream is cancelled, while the host's cancel handler is
        // awaited separately.
        QVERIFY(!sink->isOpen());
        QTRY_COMPARE(cancels, 1);
        QCOMPARE(data.size(), 0);
    }

    void newerSubscriberReplacesOlder()
    {
        ChannelMessenger messenger;
        std::shared_ptr<EventSink> sink;
        int cancels = 0;
        messenger.setStreamHandler(
            "events", [&](const QVariant &, std::shared_ptr<EventSink> s) { sink = s; },
            [&](const QVariant &) { ++cancels; });
        EventStream *first = messenger.listen("events", {}, this);
        QTRY_VERIFY(sink != nullptr);
        const std::shared_ptr<EventSink> firstSink = sink;
        // A second listen on the same channel makes the handler receive a new sink, which is
        // awaited by comparing it with the first.
        EventStream *second = messenger.listen("events", {}, this);
        QTRY_VERIFY(sink != firstSink);
        QSignalSpy firstData(first, &EventStream::dataReceived);
        QSignalSpy secondData(second, &EventStream::dataReceived);
        firstSink->success("old");
        sink->success("new");
        delete first; // the host's current subscriber is the second: no cancel for it
        QTRY_COMPARE(secondData.size(), 1);
        // Events sent through the replaced sink never reach the first stream.
        QCOMPARE(firstData.size(), 0);
        QCOMPARE(cancels, 0);
    }

    void nativeCancelStopsOpenReceivers()
    {
        std::shared_ptr<EventSink> sink;
        QStringList calls;
        // Uses the process-wide messenger, which NativeChannel works through. Both handlers are
        // removed at the end so later tests find none.
        ChannelMessenger &messenger = ChannelMessenger::instance();
        messenger.setStreamHandler(NativeChannel::eventChannelName,
                                   [&](const QVariant &, std::shared_ptr<EventSink> s) { sink = s; }, {});
        messenger.setMethodCallHandler(NativeChannel::methodChannelName,
                                       [&](const QString &method, const QVariant &, const MethodReply &) {
                                           calls.append(method);
                                       });
        EventStream *stream = NativeChannel::enableEventReceiver(this);
        QSignalSpy data(stream, &EventStream::dataReceived);
        QTRY_VERIFY(sink != nullptr);
        sink->success("a piece of the stopped exchange");
        // A single call sends cancelStreamRequest over the method channel and stops the receiver,
        // so the event sent just before is never delivered.
        NativeChannel::cancelStreamRequest();
        QTRY_COMPARE(calls, QStringList{"cancelStreamRequest"});
        QCOMPARE(data.size(), 0);
        messenger.setStreamHandler(NativeChannel::eventChannelName, {}, {});
        messenger.setMethodCallHandler(NativeChannel::methodChannelName, {});
    }

    void redactedProxy_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "proxy.lan:3128" << "proxy.lan:3128";
        QTest::newRow("credentials") << "user:secret@proxy.lan:3128" << "***@proxy.lan:3128";
        // Credentials before '@' become ***, also inside each entry of a per-scheme list and after
        // a scheme prefix; the host and port stay as they are.
        QTest::newRow("list") << "http=u:p@a:80;https=b:443" << "http=***@a:80;https=b:443";
        QTest::newRow("with scheme") << "socks5://u:p@s:1080" << "socks5://***@s:1080";
    }

    void redactedProxy()
    {
        QFETCH(QString, proxy);
        QFETCH(QString, shown);
        QCOMPARE(NativeChannel::redactedProxy(proxy), shown);
    }
};

QTEST_GUILESS_MAIN(ChannelTest)
#include "tst_channel.moc"
