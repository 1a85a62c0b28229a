// Huge and fast replies on screen, on the service's stream and on the direct route through the
// host's channel, against a small local server that sends as fast as it can: the window keeps
// drawing (read from the program's own frame report, never from a sleep), a 5 MB reply arrives
// whole, and a reply past the limit of one reply (also a single 20 MB line without its end) ends
// as an error that says why, with the text so far kept.

#include "OffscreenQuickWindow.h"
#include "ReplyRoutes.h"
#include "RequestChannelHost.h"

#include "channel/ChannelMessenger.h"
#include "chat/ChatPageState.h"
#include "core/AppSettings.h"
#include "core/CacheManager.h"
#include "core/KVMemoryCache.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "database/MessageProvider.h"
#include "database/UnsavedMessages.h"
#include "network/ReplyLimit.h"
#include "shell/NorvoLocalDelegate.h"
#include "shell/NorvoLocalManager.h"
#include "startup/FrameReport.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

constexpr int replyWait = 600000; // ms: a debug build on a busy machine is slow, but never stuck
// The longest the window may go without a frame while a reply streams and while it is stored. Far
// above the goal of about 100 ms, because the tests run unoptimised on a shared machine (intervals
// of about 2 s were seen there while other builds ran); the faults this catches froze the window
// for minutes while the reply streamed, and for 5 to 18 s while it was stored.
constexpr double longestFrameMs = 5000;

// A reply of at least `size` characters of Markdown (paragraphs, a list, a code fence, again and
// again) as the records of `route`, cut into chunks of 64 KB; `text` gets the reply as shown.
QList<QByteArray> replyChunks(Route route, qsizetype size, QString *text)
{
    QByteArray body;
    text->clear();
    for (int i = 0; text->size() < size; ++i) {
        QString unit = QStringLiteral("Paragraph %1 of a long reply, with **bold** and `code` in it, and enough words "
                                      "to wrap over a few lines of the window as a model's answer does.\n\n"
                                      "- point one\n- point two\n\n").arg(i);
        if (i % 10 == 9)
            unit += QStringLiteral("```cpp\nint value%1 = %1;\nreturn value%1;\n```\n\n").arg(i);
        *text += unit;
        QByteArray escaped = unit.toUtf8();
        escaped.replace("\n", "\\n");
        body += record(route, escaped);
    }
    body += endOfReply(route);
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < body.size(); at += 64 * 1024)
        chunks << body.mid(at, 64 * 1024);
    return chunks;
}

// The intervals of a frame report, in milliseconds.
QList<double> frameIntervals(const QString &path)
{
    QList<double> intervals;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return intervals;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.size() == 2)
            intervals << fields.at(1).toDouble();
    }
    return intervals;
}

} // namespace

class HugeRepliesTest : public QObject {
    Q_OBJECT

private:
    FakeNorvoService server;
    QTemporaryDir home;
    std::unique_ptr<RequestChannelHost> host;
    std::unique_ptr<OffscreenQuickWindow> view;
    QString chatId;
    QString reportPath;
    qsizetype framesWhileStreaming = -1;

    // The chat screen in a window with the frame report on; the question typed and sent with
    // Return, as a user does.
    bool openChatAndAsk(const QString &question)
    {
        chatId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        view = std::make_unique<OffscreenQuickWindow>(QSize(900, 700));
        const QByteArray qml = QStringLiteral(R"(
            import QtQuick
            import QtQuick.Controls
            import Norvo
            ApplicationWindow {
                width: 900; height: 700; visible: true
                ChatPage { objectName: "chatPage"; anchors.fill: parent; params: ({uuid: "%1", chatName: "Huge"}) }
                OverlayHost {}
            }
        )").arg(chatId).toUtf8();
        if (!view->load(qml)) {
            qWarning() << view->errorText();
            return false;
        }
        qputenv(FrameReport::variable, reportPath.toUtf8());
        const bool reporting = FrameReport::startIfAsked(view->window()) != nullptr;
        qunsetenv(FrameReport::variable);
        QQuickItem *input = view->waitForItem(QStringLiteral("input"));
        if (!reporting || !input)
            return false;
        view->click(input);
        view->type(question);
        view->key(Qt::Key_Return);
        return true;
    }

    ChatPageState *chat() const
    {
        QQuickItem *page = view ? view->findItem(QStringLiteral("chatPage")) : nullptr;
        return page ? page->findChild<ChatPageState *>() : nullptr;
    }

    // Counts the frames drawn while the reply streamed: those reported before the exchange ended.
    void watchTheEndOfTheExchange()
    {
        framesWhileStreaming = -1;
        connect(chat(), &ChatPageState::exchangeStateChanged, chat(), [this] {
            if (framesWhileStreaming < 0 && !chat()->sending())
                framesWhileStreaming = frameIntervals(reportPath).size();
        });
    }

    // Every frame interval while the reply streamed was short, and so was every one after it,
    // while the finished reply (a single message of megabytes) was written and indexed.
    void checkTheWindowKeptDrawing()
    {
        QVERIFY(framesWhileStreaming > 0);
        const qsizetype framesAtTheEnd = frameIntervals(reportPath).size();
        QTRY_VERIFY_WITH_TIMEOUT(frameIntervals(reportPath).size() > framesAtTheEnd, replyWait);
        // The frames drawn while it was written count too (waited for here without holding the window).
        QTRY_VERIFY_WITH_TIMEOUT(!UnsavedMessages::instance().isWritingLarge(), replyWait);
        const qsizetype framesWhileStoring = frameIntervals(reportPath).size();
        QTRY_VERIFY_WITH_TIMEOUT(frameIntervals(reportPath).size() > framesWhileStoring, replyWait);
        const QList<double> intervals = frameIntervals(reportPath);
        const QList<double> streaming = intervals.first(framesWhileStreaming);
        const double longest = *std::max_element(streaming.begin(), streaming.end());
        const double atTheEnd = *std::max_element(intervals.begin() + framesWhileStreaming, intervals.end());
        qInfo("%lld frames while the reply streamed, the longest interval %.1f ms; the end of the exchange "
              "(storing the reply) %.1f ms",
              qlonglong(streaming.size()), longest, atTheEnd);
        QVERIFY2(longest < longestFrameMs, qPrintable(QStringLiteral("a frame came after %1 ms").arg(longest)));
        QVERIFY2(atTheEnd < longestFrameMs,
                 qPrintable(QStringLiteral("a frame came %1 ms after the reply ended").arg(atTheEnd)));
    }

    QStringList storedTexts() const
    {
        QStringList texts;
        MessageProvider store(chatId);
        for (const ChatMessage &message : MessageProvider::messagesOf(store.latestMessage()))
            texts.prepend(message.text); // oldest first
        return texts;
    }

    static QList<Route> routes() { return {Route::service, Route::directChannel}; }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        reportPath = home.filePath(QStringLiteral("frames.txt"));
        Platform::instance().overrideOperatingSystem("linux");
        qputenv("NORVO_SERVICE_URL", server.baseUrl().toUtf8());
        qputenv("NORVO_OPENAI_URL", QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toUtf8());
        CacheManager::instance().initCache(home.filePath("preferences.ini"));
        QVERIFY(NorvoLocalDelegate::delegate().load("en"));
        LoginManager::instance().saveUserId("huge-user");
        LoginManager::instance().saveToken("huge-user");
        AppConfig config;
        config.useStream = QStringLiteral("0");
        KVMemoryCache::instance().put(config);
        host = std::make_unique<RequestChannelHost>(ChannelMessenger::instance(), AppSettings::openAiBaseUrl(),
                                                    [] { return std::string(); });
    }

    void cleanup() { view.reset(); }

    void cleanupTestCase()
    {
        Platform::instance().resetOverrides();
        host.reset();
    }

    // 5 MB at full speed: the window draws throughout, and the whole reply is shown and stored.
    void aFiveMegabyteReplyKeepsTheWindowDrawing_data()
    {
        addRouteRows(routes());
    }
    void aFiveMegabyteReplyKeepsTheWindowDrawing()
    {
        QFETCH(Route, route);
        useRoute(route);
        QString text;
        answerWith(server, route, streamed("text/event-stream", replyChunks(route, 5 * 1024 * 1024, &text), false));
        QVERIFY(openChatAndAsk(QStringLiteral("Write a lot")));
        watchTheEndOfTheExchange();
        QTRY_VERIFY_WITH_TIMEOUT(chat() && !chat()->sending(), replyWait);
        QVERIFY(!chat()->retryVisible());
        QCOMPARE(chat()->messages()->newest().text.size(), text.size());
        QVERIFY(chat()->messages()->newest().text == text);
        checkTheWindowKeptDrawing();
        QVERIFY(storedTexts().constLast() == text);
    }

    // Past 8 MB the exchange ends: the text so far stays (shown and stored), a notice says why,
    // retry is offered, and the window drew all along.
    void aReplyPastTheLimitEndsWithItsTextKept_data()
    {
        addRouteRows(routes());
    }
    void aReplyPastTheLimitEndsWithItsTextKept()
    {
        QFETCH(Route, route);
        useRoute(route);
        QString text;
        answerWith(server, route, streamed("text/event-stream", replyChunks(route, ReplyLimit::maxBytes + 512 * 1024, &text), true));
        QVERIFY(openChatAndAsk(QStringLiteral("Write even more")));
        watchTheEndOfTheExchange();
        QTRY_VERIFY_WITH_TIMEOUT(chat() && !chat()->sending(), replyWait);
        QVERIFY(chat()->retryVisible());
        QVERIFY(!chat()->stopVisible());
        const QList<ChatMessage> &shown = chat()->messages()->messages();
        QCOMPARE(shown.at(0).text, NorvoLocalManager::of().text("replyTooLong"));
        const QString &kept = shown.at(1).text;
        QVERIFY2(kept.size() > ReplyLimit::maxBytes - 4096 && kept.size() <= ReplyLimit::maxBytes,
                 qPrintable(QString::number(kept.size())));
        QVERIFY(text.startsWith(kept));
        checkTheWindowKeptDrawing();
        const QStringList stored = storedTexts();
        QCOMPARE(stored.constLast(), NorvoLocalManager::of().text("replyTooLong"));
        QVERIFY(stored.at(stored.size() - 2) == kept);
    }

    // One 20 MB line without a line end on the direct route: the line is not waited for past the
    // limit, the exchange ends as an error with retry, and the window drew all along.
    void aTwentyMegabyteLineEndsAsAnError()
    {
        useRoute(Route::directChannel);
        QList<QByteArray> chunks{"data: {\"choices\":[{\"delta\":{\"content\":\""};
        const QByteArray filler(256 * 1024, 'z');
        for (int i = 0; i < 80; ++i)
            chunks << filler;
        answerWith(server, Route::directChannel, streamed("text/event-stream", chunks, true));
        QVERIFY(openChatAndAsk(QStringLiteral("One long line, please")));
        watchTheEndOfTheExchange();
        QTRY_VERIFY_WITH_TIMEOUT(chat() && !chat()->sending(), replyWait);
        QVERIFY(chat()->retryVisible());
        QCOMPARE(chat()->messages()->newest().text, NorvoLocalManager::of().text("replyTooLong"));
        checkTheWindowKeptDrawing();
        QCOMPARE(storedTexts().constLast(), NorvoLocalManager::of().text("replyTooLong"));
    }
};

QTEST_MAIN(HugeRepliesTest)
#include "tst_huge_replies.moc"
