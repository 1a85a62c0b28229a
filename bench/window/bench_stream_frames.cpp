// Frames of the real `norvo` window (offscreen, software renderer) while the development service
// streams a reply at a steady pace until it is 100,000 characters long, with headings, lists,
// tables and code blocks. The figure is the 99th-percentile frame interval (the program's frame
// report) while the reply grows through its last 10 %, against the same while it grows from 0 to
// 10,000 characters. The reply's length on screen is read every 250 ms through the driver, and
// each stretch is cut where the length passed its bounds.

#include "WindowSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QJsonArray>
#include <cstdio>

namespace {

constexpr int replyChars = 100000;
constexpr int paceMs = 1;
constexpr unsigned long sampleIntervalMs = 250; // about 4 characters a fragment: some 25,000 fragments
const QString chatName = QStringLiteral("Long replies");
const QString endLine = QStringLiteral("End of the reply.");

// The reply's length on screen at a moment of the report's clock.
struct Sample {
    double reportMs = 0;
    qsizetype length = 0;
};

// When the reply's length reached `length`, interpolated between the samples around it.
double reached(const std::vector<Sample> &samples, qsizetype length)
{
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const Sample &before = samples[i - 1], &after = samples[i];
        if (before.length < length && after.length >= length) {
            const double share = double(length - before.length) / double(after.length - before.length);
            return before.reportMs + share * (after.reportMs - before.reportMs);
        }
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    WindowSession session;
    if (!session.start({{chatName, {}}}, true) || !session.openChat(chatName))
        return failed("the chat did not open");
    if (!session.service().control(QByteArray(R"({"paceMs":)") + QByteArray::number(paceMs) + R"(,"replyChars":)"
                                   + QByteArray::number(replyChars) + "}"))
        return failed("the service did not take its controls");
    NorvoProcess &program = session.program();
    const QJsonObject conversation = NorvoProcess::named(QStringLiteral("conversation"));
    std::vector<Sample> samples{{session.reportNowMs(), 0}};
    if (!session.ask(QStringLiteral("Write a long answer")))
        return failed("the question could not be sent");
    // Rows are newest first: the reply is row 0 once it has begun.
    const auto replyLength = [&] {
        const QJsonArray rows = program.rows(conversation, QStringLiteral("text"));
        return rows.size() >= 2 ? rows.first().toString().size() : 0;
    };
    QElapsedTimer clock;
    clock.start();
    do {
        QThread::msleep(sampleIntervalMs);
        samples.push_back({session.reportNowMs(), replyLength()});
    } while (samples.back().length < replyChars && clock.elapsed() < 600000);
    const bool complete = samples.back().length >= replyChars;
    if (!complete || !session.waitForIdleChat(60000))
        return failed("the reply did not reach 100,000 characters");
    if (!program.waitShown(NorvoProcess::showing(endLine, true), 30000))
        return failed("the end of the reply is not on screen");
    session.screenshot(QStringLiteral("stream-frames-100k-end"));

    const double start = reached(samples, 1);
    const double at10k = reached(samples, 10000), at90k = reached(samples, replyChars * 9 / 10),
                 atEnd = reached(samples, replyChars);
    const std::vector<Frame> frames = session.frames();
    const FrameFigures first = frameFigures(frames, start, at10k);
    const FrameFigures last = frameFigures(frames, at90k, atEnd);
    const FrameFigures whole = frameFigures(frames, start, atEnd);
    std::fprintf(stderr, "reply: 10,000 characters after %.1f s, 90 %% after %.1f s, all after %.1f s (%zu samples)\n",
                 (at10k - start) / 1000, (at90k - start) / 1000, (atEnd - start) / 1000, samples.size());
    printFrameFigures("0-10,000 characters", first);
    printFrameFigures("last 10 %", last);
    printFrameFigures("whole reply", whole);
    if (start < 0 || at10k < 0 || at90k < 0 || atEnd < 0 || first.frames < 10 || last.frames < 10)
        return failed("too few samples or frames to compare");
    std::printf("bench stream-frames-100k-vs-10k: %.2f (goal <= 1.5)\n", last.p99Ms / first.p99Ms);
    return 0;
}
