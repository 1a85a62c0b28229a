// Resident memory of the real `norvo` program (offscreen, software renderer) after 200 long
// replies streamed by the development service into one chat, against after the first: the chat
// is closed (another chat opened) and opened again before each reading, so what is measured is
// what stays behind, not what the open chat shows.

#include "ProgramRun.h"
#include "WindowSession.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

constexpr int replies = 200;
constexpr int replyChars = 4000;
const QString chatName = QStringLiteral("Many replies");
const QString otherChat = QStringLiteral("Another chat");
// The closed chat's objects are deleted later on the event loop; readings wait this long.
constexpr unsigned long settleMs = 2000;

bool askAndWait(WindowSession &session, int number)
{
    NorvoProcess &program = session.program();
    const QJsonObject conversation = NorvoProcess::named(QStringLiteral("conversation"));
    const int rows = program.property(conversation, QStringLiteral("count")).toInt();
    return session.ask(QStringLiteral("Question number %1").arg(number))
        && NorvoProcess::waitUntil([&] { return program.property(conversation, QStringLiteral("count")).toInt() >= rows + 2; }, 30000)
        && session.waitForIdleChat(60000);
}

// Closes the chat by opening the other one, opens it again, and reads the resident memory.
qint64 residentAfterReopening(WindowSession &session)
{
    NorvoProcess &program = session.program();
    if (!session.openChat(otherChat) || !session.openChat(chatName))
        return 0;
    // The newest page is shown again: the newest reply is on screen.
    if (!program.waitShown(NorvoProcess::showing(QStringLiteral("End of the reply."), true), 30000))
        return 0;
    QThread::msleep(settleMs);
    return residentBytesOf(program.processId());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    WindowSession session;
    if (!session.start({{chatName, {}}, {otherChat, {QStringLiteral("Hello")}}}, false) || !session.openChat(chatName))
        return failed("the chat did not open");
    if (!session.service().control(R"({"paceMs":0,"replyChars":)" + QByteArray::number(replyChars) + "}"))
        return failed("the service did not take its controls");
    if (!askAndWait(session, 1))
        return failed("the first reply did not arrive");
    const qint64 afterFirst = residentAfterReopening(session);
    if (afterFirst <= 0 || !session.screenshot(QStringLiteral("memory-replies-after-1")))
        return failed("no reading after the first reply");
    for (int number = 2; number <= replies; ++number) {
        if (!askAndWait(session, number)) {
            std::fprintf(stderr, "reply %d did not arrive\n", number);
            return failed("the replies did not all arrive");
        }
    }
    const qint64 afterAll = residentAfterReopening(session);
    if (afterAll <= 0 || !session.screenshot(QStringLiteral("memory-replies-after-200")))
        return failed("no reading after the last reply");
    std::fprintf(stderr, "resident: %.1f MB after 1 reply, %.1f MB after %d replies of %d characters\n",
                 double(afterFirst) / 1048576, double(afterAll) / 1048576, replies, replyChars);
    std::printf("bench memory-after-200-replies-vs-after-1: %.2f (goal <= 1.1)\n", double(afterAll) / double(afterFirst));
    return 0;
}
