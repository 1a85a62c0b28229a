// Frames of the real `norvo` window (offscreen, software renderer) while the mouse wheel turns at
// a fixed rate over a chat, from its newest message up through older pages, in a chat of 10,000
// stored messages (mixed Markdown: paragraphs, lists, code, tables) against the same in a chat of
// 100: the 99th-percentile frame interval of the program's frame report. The chat of 100 is
// scrolled to its oldest message; the chat of 10,000 through its newest 1,000 (50 pages: at
// about two seconds a page while the wheel turns, all 500 pages would take a quarter of an hour).
// The chat of 100 is scrolled once before, so that both measured runs find the delegates'
// components compiled.

#include "WindowSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <optional>

namespace {

const QString hundred = QStringLiteral("Hundred messages");
const QString tenThousand = QStringLiteral("Ten thousand messages");
const QString marked = QStringLiteral("The question where scrolling stops");
constexpr int largeChat = 10000;
constexpr int largeScrolled = 1000;
// A turn of the wheel every 16 ms, about a display frame; twenty notches a turn (a fast spin)
// keep 10,000 messages to a few minutes of scrolling.
constexpr int wheelIntervalMs = 16;
constexpr int wheelDelta = 20 * 120;

QString message(int index, int markedIndex)
{
    if (index == markedIndex)
        return marked;
    const QString n = QString::number(index);
    if (index % 2 == 0)
        return QStringLiteral("Question %1: how does this part work, and what should I look at first?").arg(n);
    switch (index / 2 % 4) {
    case 0:
        return QStringLiteral("Reply %1: **the short answer** is a paragraph with `inline code`, and then:\n\n"
                              "- the first point\n- the second point\n- the third point").arg(n);
    case 1:
        return QStringLiteral("Reply %1: an example.\n\n```cpp\nint value%1()\n{\n    return %1;\n}\n```\n\nThat is all.").arg(n);
    case 2:
        return QStringLiteral("Reply %1: a comparison.\n\n| Option | Cost | Speed |\n|---|---|---|\n| first | low | slow |\n"
                              "| second | high | fast |\n\nPick the one that fits.").arg(n);
    default:
        return QStringLiteral("## Reply %1\n\nA longer paragraph that wraps over a few lines of the window, as a model's "
                              "answer does when it explains something with *emphasis* and **weight**.").arg(n);
    }
}

// A chat of `count` messages; scrolling stops at the one `scrolled` from the newest.
SeedChat chatOf(const QString &name, int count, int scrolled)
{
    SeedChat chat{name, {}};
    for (int i = 0; i < count; ++i)
        chat.messages.append(message(i, count - scrolled));
    return chat;
}

// Opens the chat and turns the wheel until the marked message is on screen with `rows` messages
// loaded; the frames of that stretch. Nothing when it was not reached.
std::optional<FrameFigures> scrollThrough(WindowSession &session, const QString &name, int rows)
{
    NorvoProcess &program = session.program();
    const QJsonObject conversation = NorvoProcess::named(QStringLiteral("conversation"));
    if (!session.openChat(name))
        return std::nullopt;
    const double start = session.reportNowMs();
    QElapsedTimer clock;
    clock.start();
    bool reached = false;
    bool stalled = false;
    double lastContentY = 0;
    int lastLoaded = 0;
    int stillChecks = 0;
    for (qint64 turn = 0; !reached && !stalled; ++turn) {
        if (!program.wheel(conversation, wheelDelta))
            return std::nullopt;
        if (turn % 30 == 29) {
            // The marked message is the oldest of the `rows` loaded, and the next older page comes
            // in as soon as it shows while the view moves: more rows than that mean it was shown,
            // perhaps between two checks.
            const int loaded = program.property(conversation, QStringLiteral("count")).toInt();
            reached = loaded > rows || (loaded == rows && program.isShown(NorvoProcess::showing(marked, true)));
            // Ten checks (some five seconds of turns) that neither moved the view nor brought a
            // page in: it will not get further.
            const double contentY = program.property(conversation, QStringLiteral("contentY")).toDouble();
            stillChecks = contentY == lastContentY && loaded == lastLoaded ? stillChecks + 1 : 0;
            stalled = !reached && stillChecks >= 10;
            lastContentY = contentY;
            lastLoaded = loaded;
        }
        const qint64 next = (turn + 1) * wheelIntervalMs;
        if (clock.elapsed() < next)
            QThread::msleep(next - clock.elapsed());
    }
    if (!reached) {
        std::fprintf(stderr, "%s: the wheel stopped moving the view at %.0f px, %d of %d rows loaded, before the marked message\n",
                     qPrintable(name), lastContentY, program.property(conversation, QStringLiteral("count")).toInt(), rows);
        session.screenshot(QStringLiteral("scroll-frames-stalled"));
        return std::nullopt;
    }
    std::fprintf(stderr, "%s: %d messages scrolled through in %.1f s\n", qPrintable(name), rows, double(clock.elapsed()) / 1000);
    return frameFigures(session.frames(), start, session.reportNowMs());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    WindowSession session;
    if (!session.start({chatOf(hundred, 100, 100), chatOf(tenThousand, largeChat, largeScrolled)}, true))
        return failed("the program did not start");
    if (!scrollThrough(session, hundred, 100))
        return failed("the warm-up scroll did not reach the oldest message");
    const auto large = scrollThrough(session, tenThousand, largeScrolled);
    if (!large || !session.screenshot(QStringLiteral("scroll-frames-10k-end")))
        return failed("the chat of 10,000 messages was not scrolled through its newest 1,000");
    const auto small = scrollThrough(session, hundred, 100);
    if (!small || !session.screenshot(QStringLiteral("scroll-frames-100-oldest")))
        return failed("the chat of 100 messages was not scrolled to its oldest message");
    printFrameFigures("100 messages", *small);
    printFrameFigures("10,000 messages", *large);
    if (small->frames < 10 || large->frames < 10)
        return failed("too few frames to compare");
    std::printf("bench scroll-frames-10k-vs-100-messages: %.2f (goal <= 1.3)\n", large->p99Ms / small->p99Ms);
    return 0;
}
