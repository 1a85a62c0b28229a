// Resident memory of the real `norvo` program with 1,000 chats listed and a chat of 10,000
// messages open, against the smallest Qt Quick window program (bench_minimal_window). Both run
// under one Xvfb display with the software renderer; the chat is opened with a real click
// (xdotool) on the first row of the list. A screenshot of the display is kept in
// bench-artifacts/ under the build folder, to check that the chat was open when measured.
//
// The program's folders are seeded first: a signed-in session in its preferences and a database
// with the chats and messages. Its service address refuses at once, so the chats come from the
// file alone.

#include "ProgramRun.h"
#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "database/ChatConversationProvider.h"
#include "database/ChatDBManager.h"
#include "database/MessageProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

constexpr int chatCount = 1000;
constexpr int messageCount = 10000;
constexpr int runs = 3;
// The first row of the chat list on the desktop home (1080 x 720): left pane, under the window's
// 30-pixel menu bar, the list's 52-pixel title bar and its 46-pixel search bar; rows 70 high.
constexpr int firstRowX = 150;
constexpr int firstRowY = 30 + 52 + 46 + 35;
// The chat pane right of the list: its placeholder before the click, the chat after it.
const QRect chatPane(400, 100, 660, 540);
// The splash shows at least 1.6 s; the chat screen then loads its newest page and lays it out.
constexpr unsigned long settleAfterFrameMs = 3500;
constexpr unsigned long settleAfterClickMs = 3000;

ChatMessage message(int i)
{
    ChatMessage record;
    record.author.id = i % 2 ? "444" : "111";
    record.author.firstName = "A";
    record.createdAt = 1700000000000 + qint64(i) * 1000;
    record.id = QString("message-%1").arg(i);
    record.text = i % 2 ? QString("Reply %1: **a paragraph** of an ordinary answer, with `code` and a list:\n\n- one\n- two\n").arg(i)
                        : QString("Question %1: a sentence of ordinary length?").arg(i);
    return record;
}

void seed(const QTemporaryDir &home)
{
    qputenv("NORVO_DOCUMENTS_DIR", home.filePath("documents").toUtf8());
    qputenv("NORVO_CONFIG_DIR", home.filePath("config").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("xdg").toUtf8());
    CacheManager::instance().initCache();
    LoginManager::instance().saveUserId("bench-user");
    LoginManager::instance().saveToken("bench-user");
    CacheManager::instance().prefs()->flush();

    SyncChatListModel chats;
    chats.timestamp = "mark";
    for (int i = 0; i < chatCount; ++i)
        chats.chatList.append(ChatInfoModel{QString("chat-%1").arg(i), QString("Chat number %1").arg(i), QString(""),
                                            "2023-05-01 10:00:00", "1"});
    ChatConversationProvider().syncChatList2Db(chats);
    CacheManager::instance().db()->transaction([] {
        MessageProvider big("chat-0");
        for (int i = 0; i < messageCount; ++i)
            big.insertMessage(message(i), i == messageCount - 1 ? QString("The newest message") : QString());
    });
    // Let go of the files before the program opens them.
    CacheManager::instance().initCache(home.filePath("bench-preferences.ini"));
}

QProcessEnvironment programEnvironment(const QTemporaryDir &home, const QString &display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QT_QUICK_BACKEND", "software");
    environment.insert("NORVO_CONFIG_DIR", home.filePath("config"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("xdg"));
    environment.insert("NORVO_DOCUMENTS_DIR", home.filePath("documents"));
    environment.insert("NORVO_SERVICE_URL", "http://127.0.0.1:9/norvo/");
    environment.insert("NORVO_OPENAI_URL", "http://127.0.0.1:9");
    environment.insert("NORVO_PAGES_URL", "http://127.0.0.1:9");
    environment.insert("LANG", "en_US.UTF-8");
    return environment;
}

// A screenshot of the whole display into `path`.
bool grabDisplay(const QString &display, const QString &path)
{
    return runTool("import", {"-display", display, "-window", "root", path});
}

// Whether the chat pane of a screenshot shows the open chat: the user's bubbles in the theme's
// primary colour cover part of it, where the splash and the home's placeholder are grey only.
bool showsOpenChat(const QString &screenshot)
{
    const QImage pane = QImage(screenshot).copy(chatPane);
    if (pane.isNull())
        return false;
    qint64 coloured = 0;
    for (int y = 0; y < pane.height(); ++y) {
        for (int x = 0; x < pane.width(); ++x)
            coloured += pane.pixelColor(x, y).hsvSaturation() > 100;
    }
    return coloured * 50 > qint64(pane.width()) * pane.height(); // more than 2 %
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir home;
    seed(home);

    // A private X display.
    QProcess xvfb;
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!xvfb.waitForStarted(10000) || !xvfb.waitForReadyRead(10000)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const QString display = ":" + QString::fromLatin1(xvfb.readAllStandardOutput().trimmed());
    const QProcessEnvironment environment = programEnvironment(home, display);
    const QString artifacts = QStringLiteral(NORVO_BENCH_ARTIFACTS_DIR);
    QDir().mkpath(artifacts);

    std::vector<double> norvo, minimal;
    for (int run = 0; run < runs; ++run) {
        {
            ProgramRun floor(QStringLiteral(NORVO_MINIMAL_WINDOW_PATH), environment);
            if (!floor.waitForFirstFrame()) {
                std::fprintf(stderr, "the minimal window did not draw\n");
                return 1;
            }
            QThread::msleep(settleAfterFrameMs);
            minimal.push_back(double(floor.residentBytes()));
        }
        {
            ProgramRun program(QStringLiteral(NORVO_PROGRAM_PATH), environment);
            if (!program.waitForFirstFrame()) {
                std::fprintf(stderr, "norvo did not draw its first frame\n");
                return 1;
            }
            QThread::msleep(settleAfterFrameMs);
            const QString pid = QString::number(program.pid());
            QProcess search;
            search.setProcessEnvironment(environment);
            search.start("xdotool", {"search", "--sync", "--onlyvisible", "--pid", pid});
            search.waitForFinished(10000);
            const QString window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').front().trimmed();
            if (window.isEmpty()
                || !runTool("xdotool", {"mousemove", "--window", window, QString::number(firstRowX),
                                        QString::number(firstRowY), "click", "1"},
                            environment)) {
                std::fprintf(stderr, "the chat could not be opened with a click\n");
                return 1;
            }
            QThread::msleep(settleAfterClickMs);
            norvo.push_back(double(program.residentBytes()));
            // A click beside the row (the layout of the home changed) would measure the home alone.
            const QString chat = QDir(artifacts).filePath("memory-chat-open.png");
            if (!grabDisplay(display, chat) || !showsOpenChat(chat)) {
                std::fprintf(stderr, "FAILED: the click on the first row did not open the chat (see %s)\n", qPrintable(chat));
                return 1;
            }
        }
    }
    xvfb.kill();
    xvfb.waitForFinished(5000);
    const double norvoMedian = median(norvo), minimalMedian = median(minimal);
    if (minimalMedian <= 0) {
        std::fprintf(stderr, "no resident memory figure\n");
        return 1;
    }
    std::fprintf(stderr, "resident: norvo %.1f MB, minimal window %.1f MB (medians of %d)\n", norvoMedian / 1048576,
                 minimalMedian / 1048576, runs);
    std::printf("bench memory-1k-chats-10k-messages-vs-minimal-window: %.2f (goal <= 1.5)\n", norvoMedian / minimalMedian);
    return 0;
}
