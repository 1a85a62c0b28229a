// A long streamed reply fed to the chat controller as fast as it takes it: 200,000 characters in
// 20,000 fragments against the same text in 2,000 fragments. The work per fragment is constant and
// only the throttled refreshes copy text, so the two should cost about the same.

#include "chat/ChatPageState.h"
#include "core/CacheManager.h"
#include "shell/NorvoLocalDelegate.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int replyLength = 200000;

class ReplyFeeder : public ChatPageState {
public:
    // Seconds spent feeding the whole reply in `fragments` pieces and finishing it.
    double feed(int fragments)
    {
        const QString piece(replyLength / fragments, QLatin1Char('x'));
        auto progress = std::make_shared<ReplyProgress>();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < fragments; ++i)
            handleFragment(progress, piece);
        finishReply(*progress, QString());
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
};

double bestOf(int runs, int fragments)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        ReplyFeeder chat;
        chat.setParams({{"uuid", QStringLiteral("bench-%1-%2").arg(fragments).arg(run)}, {"chatName", "Bench"}});
        chat.start();
        best = std::min(best, chat.feed(fragments));
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QTemporaryDir home;
    qputenv("NORVO_DOCUMENTS_DIR", home.filePath("documents").toUtf8());
    CacheManager::instance().initCache(home.filePath("preferences.ini"));
    NorvoLocalDelegate::delegate().load("en");

    const double many = bestOf(5, 20000);
    const double few = bestOf(5, 2000);
    std::printf("bench chat-reply-20k-vs-2k-fragments: %.2f (goal <= 2.0)\n", many / few);
    return 0;
}
