// Frames of the real `norvo` window (offscreen, software renderer) while two fingers swipe up a
// touchpad at a fixed rate over a chat, from its newest message up through every older page to its
// oldest, in a chat of 10,000 stored messages (mixed Markdown: paragraphs, lists, code, tables)
// against the same in a chat of 100: the 99th-percentile frame interval of the program's frame
// report. A touchpad's pixel steps move the view by exactly their distance, so both chats scroll
// at the same speed; a mouse wheel spun as fast is held to the view's maximum flick velocity
// (about ten messages a second), at which the chat of 10,000 would take a quarter of an hour.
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
const QString marked = QStringLiteral("The first question of the chat");
constexpr int largeChat = 10000;
constexpr int smallChat = 100;
// A step of the fingers every 16 ms, about a display frame, in strokes of eight steps (the first
// two only start a stroke): 1,080 px a stroke, within the two views' height of messages the
// conversation keeps loaded above it while it moves, some 6,500 px a second in all.
constexpr int swipeIntervalMs = 16;
constexpr int swipeStep = 180;
constexpr int strokeSteps = 8;

QString message(int index)
{
    if (index == 0)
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

// A chat of `count` messages whose oldest is the marked one.
SeedChat chatOf(const QString &name, int count)
{
    SeedChat chat{name, {}};
    for (int i = 0; i < count; ++i)
        chat.messages.append(message(i));
    return chat;
}

// Opens the chat and swipes up, stroke after stroke, until all its `rows` messages are loaded and
// the view rests against its top with the oldest, marked, message shown; the frames of that
// stretch. Nothing when it was not reached.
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
    int stillStrokes = 0;
    for (qint64 step = 0; !reached && !stalled; ++step) {
        const int inStroke = int(step % (strokeSteps + 2));
        const QString phase = inStroke == 0 ? QStringLiteral("begin")
            : inStroke == strokeSteps + 1   ? QStringLiteral("end")
                                            : QStringLiteral("update");
        if (!program.swipe(conversation, phase == QLatin1String("update") ? swipeStep : 0, phase))
            return std::nullopt;
        if (phase == QLatin1String("end")) {
            const int loaded = program.property(conversation, QStringLiteral("count")).toInt();
            reached = loaded == rows && program.property(conversation, QStringLiteral("atYBeginning")).toBool()
                && program.isShown(NorvoProcess::showing(marked, true));
            // Ten strokes (some two seconds) that neither moved the view nor brought a page in:
            // it will not get further.
            const double contentY = program.property(conversation, QStringLiteral("contentY")).toDouble();
            stillStrokes = contentY == lastContentY && loaded == lastLoaded ? stillStrokes + 1 : 0;
            stalled = !reached && stillStrokes >= 10;
            lastContentY = contentY;
            lastLoaded = loaded;
        }
        const qint64 next = (step + 1) * swipeIntervalMs;
        if (clock.elapsed() < next)
            QThread::msleep(next - clock.elapsed());
    }
    if (!reached) {
        std::fprintf(stderr, "%s: the swipes stopped moving the view at %.0f px, %d of %d rows loaded, before the oldest message\n",
                     qPrintable(name), lastContentY, lastLoaded, rows);
        session.screenshot(QStringLiteral("scroll-frames-stalled"));
        return std::nullopt;
    }
    std::fprintf(stderr, "%s: %d messages scrolled through in %.1f s (%.0f px)\n", qPrintable(name), rows,
                 double(clock.elapsed()) / 1000, -lastContentY);
    const FrameFigures figures = frameFigures(session.frames(), start, session.reportNowMs());
    // The end state's screenshot shows the view at rest, back from its stretch past the top.
    NorvoProcess::waitUntil([&] { return !program.property(conversation, QStringLiteral("moving")).toBool(); }, 10000);
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    WindowSession session;
    if (!session.start({chatOf(hundred, smallChat), chatOf(tenThousand, largeChat)}, true))
        return failed("the program did not start");
    if (!scrollThrough(session, hundred, smallChat))
        return failed("the warm-up scroll did not reach the oldest message");
    const auto large = scrollThrough(session, tenThousand, largeChat);
    if (!large || !session.screenshot(QStringLiteral("scroll-frames-10k-oldest")))
        return failed("the chat of 10,000 messages was not scrolled to its oldest message");
    const auto small = scrollThrough(session, hundred, smallChat);
    if (!small || !session.screenshot(QStringLiteral("scroll-frames-100-oldest")))
        return failed("the chat of 100 messages was not scrolled to its oldest message");
    printFrameFigures("100 messages", *small);
    printFrameFigures("10,000 messages", *large);
    if (small->frames < 10 || large->frames < 10)
        return failed("too few frames to compare");
    std::printf("bench scroll-frames-10k-vs-100-messages: %.2f (goal <= 1.3)\n", large->p99Ms / small->p99Ms);
    return 0;
}
