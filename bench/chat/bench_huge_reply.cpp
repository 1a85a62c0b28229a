// A huge reply streamed at full speed into the chat screen, through the service's stream route,
// from a small server in this program (it writes only as fast as the app reads, so it holds no
// copy of its own in flight). Two figures:
//  - the peak growth of resident memory while a 5 MB reply arrives, against the reply's size;
//  - the longest frame interval (the program's frame report) while 3 MB arrive, against the same
//    for a reply of 30 KB: a long reply should draw as smoothly as a short one.

#include "chat/ChatPageState.h"
#include "core/CacheManager.h"
#include "core/KVMemoryCache.h"
#include "core/LoginManager.h"
#include "database/UnsavedMessages.h"
#include "shell/NorvoLocalDelegate.h"
#include "shell/ShellSetup.h"
#include "startup/FrameReport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

void qml_register_types_Norvo();

namespace {

// The body of a streamed service reply of at least `size` characters of Markdown; `textSize`
// gets the reply's size in UTF-8 bytes.
QByteArray replyBody(qsizetype size, qsizetype *textSize)
{
    QByteArray body;
    *textSize = 0;
    for (int i = 0; *textSize < size; ++i) {
        QByteArray unit = "Paragraph " + QByteArray::number(i)
            + " of a long reply, with **bold** and `code` in it, and enough words to wrap over a few lines of the "
              "window as a model's answer does.\n\n- point one\n- point two\n\n";
        if (i % 10 == 9)
            unit += "```cpp\nint value = " + QByteArray::number(i) + ";\nreturn value;\n```\n\n";
        *textSize += unit.size();
        QByteArray escaped = unit;
        escaped.replace("\n", "\\n");
        body += "norvo_i:{\"choices\":[{\"delta\":{\"content\":\"" + escaped + "\"}}]}";
    }
    return body + "{\"norvo_e\":{\"tokens\":5}}";
}

// Answers every request with `body` as an event stream, written as fast as the peer takes it.
class StreamServer : public QObject {
public:
    StreamServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    void setBody(QByteArray body) { m_body = std::move(body); }

private:
    void serve(QTcpSocket *socket)
    {
        auto received = std::make_shared<QByteArray>();
        auto sent = std::make_shared<qsizetype>(-1);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received, sent] {
            *received += socket->readAll();
            const qsizetype headEnd = received->indexOf("\r\n\r\n");
            if (*sent >= 0 || headEnd < 0)
                return;
            const qsizetype lengthAt = received->toLower().indexOf("content-length:");
            const qsizetype length = lengthAt < 0 ? 0
                : received->mid(lengthAt + 15, received->indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toLongLong();
            if (received->size() < headEnd + 4 + length)
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(m_body.size()) + "\r\n\r\n");
            *sent = 0;
            writeMore(socket, sent);
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, sent] { writeMore(socket, sent); });
    }

    void writeMore(QTcpSocket *socket, const std::shared_ptr<qsizetype> &sent)
    {
        constexpr qsizetype piece = 64 * 1024;
        if (*sent < 0 || socket->bytesToWrite() > piece)
            return;
        if (*sent >= m_body.size()) {
            socket->disconnectFromHost();
            return;
        }
        const qsizetype length = std::min(piece, m_body.size() - *sent);
        socket->write(m_body.constData() + *sent, length);
        *sent += length;
    }

    QTcpServer m_server;
    QByteArray m_body;
};

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts counting the peak resident size from now (Linux: "5" to clear_refs).
bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

struct Frame {
    double atMs = 0; // when it ended, from the question on
    double intervalMs = 0;
};

struct Run {
    double longestFrameMs = 0;
    std::vector<Frame> longestFrames; // the few longest, longest first
    qint64 peakGrowthBytes = 0;
    double seconds = 0;
    int frames = 0;
};

// Shows a chat screen, sends a question whose reply is `body`, and waits until the reply is
// stored and complete on screen.
Run streamReply(StreamServer &server, const QByteArray &body, const QString &reportPath)
{
    server.setBody(body);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    ShellSetup::prepareEngine(engine);
    QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            std::fprintf(stderr, "%s\n", qPrintable(warning.toString()));
    });
    engine.loadData(QStringLiteral(R"(
        import QtQuick
        import QtQuick.Controls
        import Norvo
        ApplicationWindow {
            width: 900; height: 700; visible: true
            ChatPage { objectName: "chatPage"; anchors.fill: parent; params: ({uuid: "%1", chatName: "Bench"}) }
        }
    )").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)).toUtf8());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    Run run;
    if (!window) {
        std::fputs("the chat screen did not load\n", stderr);
        return run;
    }
    auto *chat = window->findChild<ChatPageState *>();
    if (!chat) {
        std::fputs("the chat screen has no controller\n", stderr);
        return run;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000) // the page starts and shows its welcome
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    qputenv(FrameReport::variable, reportPath.toUtf8());
    std::unique_ptr<FrameReport> report(FrameReport::startIfAsked(window));
    qunsetenv(FrameReport::variable);
    const qint64 residentBefore = statusKb("VmRSS:");
    resetPeakResident();
    clock.restart();
    chat->send(QStringLiteral("Write a lot"));
    // The reply is complete once it is stored as well (a large one on a thread of its own).
    while (chat->sending() || UnsavedMessages::instance().isWritingLarge())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The screen shows the last blocks a few frames after the reply is complete.
    const qint64 end = clock.elapsed() + 500;
    while (clock.elapsed() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    run.seconds = double(clock.elapsed()) / 1000;
    run.peakGrowthBytes = (statusKb("VmHWM:") - residentBefore) * 1024;
    report.reset();

    QFile frames(reportPath);
    if (frames.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : frames.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2) {
                run.longestFrames.push_back({fields.at(0).toDouble(), fields.at(1).toDouble()});
                ++run.frames;
            }
        }
    }
    const auto longer = [](const Frame &a, const Frame &b) { return a.intervalMs > b.intervalMs; };
    std::sort(run.longestFrames.begin(), run.longestFrames.end(), longer);
    run.longestFrames.resize(std::min<size_t>(run.longestFrames.size(), 3));
    run.longestFrameMs = run.longestFrames.empty() ? 0 : run.longestFrames.front().intervalMs;
    return run;
}

// "a ms at b s, ...": where in the exchange the longest frames fell.
std::string describeLongest(const Run &run)
{
    std::string text;
    for (const Frame &frame : run.longestFrames) {
        char part[64];
        std::snprintf(part, sizeof part, "%s%.1f ms at %.2f s", text.empty() ? "" : ", ", frame.intervalMs,
                      frame.atMs / 1000);
        text += part;
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QTemporaryDir home;
    qputenv("NORVO_DOCUMENTS_DIR", home.filePath("documents").toUtf8());
    StreamServer server;
    qputenv("NORVO_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1/norvo/").arg(server.port()).toUtf8());
    CacheManager::instance().initCache(home.filePath("preferences.ini"));
    NorvoLocalDelegate::delegate().load("en");
    ShellSetup::loadTexts();
    ShellSetup::setStyle();
    qml_register_types_Norvo();
    LoginManager::instance().saveUserId(QStringLiteral("bench-user"));
    LoginManager::instance().saveToken(QStringLiteral("bench-user"));
    AppConfig config;
    config.useStream = QStringLiteral("0");
    KVMemoryCache::instance().put(config);
    const QString reportPath = home.filePath(QStringLiteral("frames.txt"));

    qsizetype size5mb = 0;
    qsizetype size3mb = 0;
    qsizetype size30kb = 0;
    const QByteArray body5mb = replyBody(5 * 1024 * 1024, &size5mb);
    const QByteArray body3mb = replyBody(3 * 1024 * 1024, &size3mb);
    const QByteArray body30kb = replyBody(30 * 1024, &size30kb);

    streamReply(server, body30kb, reportPath); // warm-up: the page's components are compiled once
    const Run memory = streamReply(server, body5mb, reportPath);
    const Run small = streamReply(server, body30kb, reportPath);
    const Run large = streamReply(server, body3mb, reportPath);

    std::fprintf(stderr, "5 MB reply: %.1f s, peak resident growth %lld KB for %lld KB of text\n", memory.seconds,
                 static_cast<long long>(memory.peakGrowthBytes / 1024), static_cast<long long>(size5mb / 1024));
    std::fprintf(stderr, "longest frame: 30 KB reply %.1f ms (%d frames, %.1f s), 3 MB reply %.1f ms (%d frames, %.1f s)\n",
                 small.longestFrameMs, small.frames, small.seconds, large.longestFrameMs, large.frames, large.seconds);
    std::fprintf(stderr, "longest frames: 30 KB reply %s; 3 MB reply %s\n", describeLongest(small).c_str(),
                 describeLongest(large).c_str());
    if (memory.peakGrowthBytes <= 0 || small.longestFrameMs <= 0 || large.frames == 0)
        return 1;
    std::printf("bench stream-5mb-reply-peak-rss-vs-text-size: %.2f (goal <= 8)\n",
                double(memory.peakGrowthBytes) / double(size5mb));
    std::printf("bench stream-3mb-longest-frame-vs-30kb: %.2f (goal <= 2.0)\n", large.longestFrameMs / small.longestFrameMs);
    return 0;
}
