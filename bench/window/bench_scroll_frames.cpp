// Frames of the real `norvo` window (offscreen, software renderer) while the mouse wheel turns at
// a fixed rate over a chat, from its newest message through every older page to its oldest, in a
// chat of 10,000 stored messages (mixed Markdown: paragraphs, lists, code, tables) against the
// same in a chat of 100: the 99th-percentile frame interval of the program's frame report. The
// 100-message chat is scrolled once before, so that both measured runs find the delegates'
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
const QString oldest = QStringLiteral("The oldest question of this chat");
// One wheel notch every 16 ms, about a display frame; five notches a turn keep 10,000 messages
// to about a minute of scrolling.
constexpr int wheelIntervalMs = 16;
constexpr int wheelDelta = 5 * 120;

QString message(int index)
{
    if (index == 0)
        return oldest;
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

SeedChat chatOf(const QString &name, int count)
{
    SeedChat chat{name, {}};
    for (int i = 0; i < count; ++i)
        chat.messages.append(message(i));
    return chat;
}

// Opens the chat and turns the wheel until its oldest message is on screen at the top of the
// view; the frames of that stretch. Nothing when the oldest message was not reached.
std::optional<FrameFigures> scrollToOldest(WindowSession &session, const QString &name, int count)
{
    NorvoProcess &program = session.program();
    const QJsonObject conversation = NorvoProcess::named(QStringLiteral("conversation"));
    if (!session.openChat(name))
        return std::nullopt;
    const double start = session.reportNowMs();
    QElapsedTimer clock;
    clock.start();
    bool reached = false;
    for (qint64 turn = 0; !reached && clock.elapsed() < 600000; ++turn) {
        if (!program.wheel(conversation, wheelDelta))
            return std::nullopt;
        if (turn % 30 == 29)
            reached = program.property(conversation, QStringLiteral("count")).toInt() == count
                && program.property(conversation, QStringLiteral("atYBeginning")).toBool()
                && program.isShown(NorvoProcess::showing(oldest, true));
        const qint64 next = (turn + 1) * wheelIntervalMs;
        if (clock.elapsed() < next)
            QThread::msleep(next - clock.elapsed());
    }
    if (!reached) {
        std::fprintf(stderr, "%s: the oldest message was not reached (%d of %d rows loaded)\n", qPrintable(name),
                     program.property(conversation, QStringLiteral("count")).toInt(), count);
        return std::nullopt;
    }
    std::fprintf(stderr, "%s: the oldest message reached after %.1f s\n", qPrintable(name), double(clock.elapsed()) / 1000);
    return frameFigures(session.frames(), start, session.reportNowMs());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    WindowSession session;
    if (!session.start({chatOf(hundred, 100), chatOf(tenThousand, 10000)}, true))
        return failed("the program did not start");
    if (!scrollToOldest(session, hundred, 100))
        return failed("the warm-up scroll did not reach the oldest message");
    const auto large = scrollToOldest(session, tenThousand, 10000);
    if (!large || !session.screenshot(QStringLiteral("scroll-frames-10k-oldest")))
        return failed("the chat of 10,000 messages was not scrolled to its oldest message");
    const auto small = scrollToOldest(session, hundred, 100);
    if (!small || !session.screenshot(QStringLiteral("scroll-frames-100-oldest")))
        return failed("the chat of 100 messages was not scrolled to its oldest message");
    printFrameFigures("100 messages", *small);
    printFrameFigures("10,000 messages", *large);
    if (small->frames < 10 || large->frames < 10)
        return failed("too few frames to compare");
    std::printf("bench scroll-frames-10k-vs-100-messages: %.2f (goal <= 1.3)\n", large->p99Ms / small->p99Ms);
    return 0;
}
