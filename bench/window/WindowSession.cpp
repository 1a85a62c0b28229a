/*
 * Drives one benchmark session of the real program: starts the development service, seeds both the
 * service's database and the program's own storage with the same chats, launches the program
 * through NorvoProcess and waits until the home screen lists them. start must succeed first, since
 * every later method uses m_program. After it, openChat, ask and waitForIdleChat act on the
 * window, screenshot saves it, and frames reads the frame report the program writes when start was
 * asked for one. frameFigures reduces those frames within a time window to a count, p99, longest
 * and share of slow frames.
 */
#include "WindowSession.h"

#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "database/ChatConversationProvider.h"
#include "database/MessageProvider.h"
#include "startup/FrameReport.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

namespace {

// One id serves as the service's user, the program's saved user id and token, and the author of
// the user's messages, so both sides agree on who is signed in.
const QString userId = QStringLiteral("bench-user");
// Long enough for the longest reply of a benchmark (the service stops at four characters a token).
constexpr qint64 chatMaxTokens = 40000;
// About 16.7 ms; frames longer than twice this count as slow in frameFigures.
constexpr double displayIntervalMs = 1000.0 / 60;

QString chatId(int index) { return QStringLiteral("bench-chat-%1").arg(index); }

// Even indexes are the user's questions and odd ones replies by "444"; index 3 is a reply stamped
// 1700000180000, one minute per message.
ChatMessage seededMessage(int index, const QString &text)
{
    ChatMessage record;
    const bool reply = index % 2 == 1;
    record.author.id = reply ? "444" : userId;
    record.author.firstName = reply ? "A" : "B";
    record.createdAt = 1700000000000 + qint64(index) * 60000;
    record.id = QStringLiteral("message-%1").arg(index);
    record.text = text;
    return record;
}

} // namespace

WindowSession::WindowSession()
    : m_service({QStringLiteral("--pace-ms"), QStringLiteral("0")})
{
}

bool WindowSession::start(const std::vector<SeedChat> &chats, bool frameReport)
{
    // The service must run before seeding, since its database path and root URL come from it.
    if (!m_service.start()) {
        std::fprintf(stderr, "the development service did not start: %s\n", qPrintable(m_service.errorText()));
        return false;
    }
    if (!seedService(chats))
        return false;
    seedProgram(chats);
    const QString report = m_home.filePath(QStringLiteral("frames.txt"));
    // Set only around start so the child inherits it; unset right after so later children do not
    // write frames.
    if (frameReport)
        qputenv(FrameReport::variable, report.toUtf8());
    m_program = std::make_unique<NorvoProcess>(QStringLiteral(NORVO_DRIVEN_PROGRAM_PATH),
                                               m_home.filePath(QStringLiteral("config")),
                                               m_home.filePath(QStringLiteral("documents")), m_service.rootUrl());
    const bool started = m_program->start();
    qunsetenv(FrameReport::variable);
    if (!started) {
        std::fprintf(stderr, "norvo did not start: %s\n", qPrintable(m_program->errorText()));
        return false;
    }
    // Home, after the splash, with every seeded chat listed.
    if (!m_program->waitShown(NorvoProcess::showing(chats.front().name, true), 30000)) {
        std::fprintf(stderr, "the seeded chats were not listed; the window showed: %s\n",
                     qPrintable(m_program->texts().join(QStringLiteral(" | "))));
        return false;
    }
    return true;
}

// The service's own file: the user (with tokens enough for every benchmark) and the chats, so
// that its chat list agrees with the program's.
bool WindowSession::seedService(const std::vector<SeedChat> &chats)
{
    sqlite3 *db = nullptr;
    // sqlite3_open can return a handle even when it fails, so it is closed on that path too.
    if (sqlite3_open(m_service.databasePath().toUtf8().constData(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open the service's database\n");
        sqlite3_close(db);
        return false;
    }
    // Waits up to 5 s if the service holds a lock on its file.
    sqlite3_busy_timeout(db, 5000);
    // Everything goes in one transaction; chat i gets seq i + 1, so the first chat has seq 1.
    QByteArray sql = "BEGIN; INSERT INTO users (id, email, name, left_tokens) VALUES ('" + userId.toUtf8()
        + "', 'bench@example.com', 'Bench', 1000000000000);";
    for (int i = 0; i < int(chats.size()); ++i)
        sql += "INSERT INTO chats (id, user_id, name, prompt_id, create_time, seq) VALUES ('" + chatId(i).toUtf8()
            + "', '" + userId.toUtf8() + "', '" + chats[i].name.toUtf8() + "', '', '2023-05-01 10:00:00', "
            + QByteArray::number(i + 1) + ");";
    sql += "COMMIT;";
    char *error = nullptr;
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "cannot seed the service: %s\n", error ? error : "?");
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

// The program's files, written by the app's own storage: the signed-in session, the chats with a
// token limit long enough for the longest reply, and their messages.
void WindowSession::seedProgram(const std::vector<SeedChat> &chats)
{
    qputenv("NORVO_DOCUMENTS_DIR", m_home.filePath(QStringLiteral("documents")).toUtf8());
    qputenv("NORVO_CONFIG_DIR", m_home.filePath(QStringLiteral("config")).toUtf8());
    // The XDG folder sits under the config folder the program is given.
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config/xdg")).toUtf8());
    CacheManager::instance().initCache();
    LoginManager::instance().saveUserId(userId);
    LoginManager::instance().saveToken(userId);
    CacheManager::instance().prefs()->flush();

    SyncChatListModel list;
    list.timestamp = QStringLiteral("0");
    for (int i = 0; i < int(chats.size()); ++i)
        list.chatList.append(ChatInfoModel{chatId(i), chats[i].name, QString(), "2023-05-01 10:00:00", "1"});
    ChatConversationProvider conversations;
    conversations.syncChatList2Db(list);
    for (int i = 0; i < int(chats.size()); ++i) {
        // Each chat gets a token limit so the longest reply is not cut short.
        conversations.saveMaxTokens(chatId(i), chatMaxTokens);
        const QStringList &messages = chats[i].messages;
        // One transaction per chat keeps inserting many messages from taking one commit each.
        CacheManager::instance().db()->transaction([&] {
            MessageProvider provider(chatId(i));
            for (int m = 0; m < messages.size(); ++m)
                provider.insertMessage(seededMessage(m, messages[m]), m == messages.size() - 1 ? messages[m].left(40) : QString());
        });
    }
    // Let go of the files before the program opens them.
    CacheManager::instance().initCache(m_home.filePath(QStringLiteral("bench-preferences.ini")));
}

bool WindowSession::openChat(const QString &name)
{
    // Short-circuits at the first failing step; the chat counts as open once both its conversation
    // and its input are shown.
    return m_program->click(NorvoProcess::showing(name, true))
        && m_program->waitShown(NorvoProcess::named(QStringLiteral("conversation")), 30000)
        && m_program->waitShown(NorvoProcess::named(QStringLiteral("input")), 30000);
}

bool WindowSession::ask(const QString &question)
{
    // The input is clicked first so the typed text and Return go to it.
    return m_program->click(NorvoProcess::named(QStringLiteral("input"))) && m_program->type(question)
        && m_program->key(QStringLiteral("Return"));
}

bool WindowSession::waitForIdleChat(int timeoutMs)
{
    return NorvoProcess::waitUntil(
        [&] {
            const QJsonValue text = m_program->property(NorvoProcess::named(QStringLiteral("stopRetry")), QStringLiteral("text"));
            // Also true at once when the button's text is empty or absent, since that text
            // contains no "Stop".
            return !text.toString().contains(QStringLiteral("Stop"));
        },
        timeoutMs);
}

bool WindowSession::screenshot(const QString &name)
{
    const QString folder = QStringLiteral(NORVO_BENCH_ARTIFACTS_DIR);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    // An empty result from grab marks a failed save.
    if (m_program->grab(path).isEmpty()) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        return false;
    }
    std::fprintf(stderr, "end state: %s\n", qPrintable(path));
    return true;
}

std::vector<Frame> WindowSession::frames() const
{
    std::vector<Frame> list;
    QFile file(m_home.filePath(QStringLiteral("frames.txt")));
    // frames.txt exists only when start was called with frameReport, so without it the list is
    // empty.
    if (!file.open(QIODevice::ReadOnly))
        return list;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Lines without exactly two space-separated fields, such as the empty one after the last
        // newline, are skipped.
        if (fields.size() == 2)
            list.push_back({fields[0].toDouble(), fields[1].toDouble()});
    }
    return list;
}

double WindowSession::reportNowMs() const
{
    const std::vector<Frame> list = frames();
    // The end time of the last frame on the report's clock, or 0 with no frames; useful as fromMs
    // for a window that starts now.
    return list.empty() ? 0 : list.back().endMs;
}

FrameFigures frameFigures(const std::vector<Frame> &frames, double fromMs, double toMs)
{
    std::vector<double> intervals;
    for (const Frame &frame : frames) {
        // Both bounds are inclusive and apply to the frame's end time.
        if (frame.endMs >= fromMs && frame.endMs <= toMs)
            intervals.push_back(frame.intervalMs);
    }
    FrameFigures figures;
    // An empty window returns the figures as default-constructed.
    if (intervals.empty())
        return figures;
    std::sort(intervals.begin(), intervals.end());
    figures.frames = int(intervals.size());
    // Nearest rank: 250 intervals give ceil(247.5) = 248, so index 247; a single interval gives
    // index 0.
    const auto p99 = std::size_t(std::ceil(0.99 * double(intervals.size()))) - 1;
    figures.p99Ms = intervals[std::min(p99, intervals.size() - 1)];
    figures.longestMs = intervals.back();
    const auto slow = std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > 2 * displayIntervalMs; });
    // A share from 0 to 1; printFrameFigures shows it as a percentage.
    figures.shareOverTwoIntervals = double(slow) / double(intervals.size());
    return figures;
}

void printFrameFigures(const char *label, const FrameFigures &figures)
{
    std::fprintf(stderr, "%s: %d frames, p99 %.1f ms, longest %.1f ms, %.1f %% over 2 x 16.7 ms\n", label, figures.frames,
                 figures.p99Ms, figures.longestMs, figures.shareOverTwoIntervals * 100);
}

int failed(const char *why)
{
    // Returns 1 so main can return it as its exit code.
    std::fprintf(stderr, "FAILED: %s\n", why);
    return 1;
}
