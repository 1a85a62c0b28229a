// Exporting a chat of 10,000 messages (Markdown and JSON, through ChatExporter as the chat screen
// runs it, to a file), against its floor: reading the same rows with one plain SQLite query.
// The slower of the two formats is the figure.

#include "chat/ChatExporter.h"
#include "chat/MessageBuilder.h"
#include "core/CacheManager.h"
#include "database/ChatDBManager.h"
#include "database/MessageProvider.h"
#include "shell/NorvoLocalDelegate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int messageCount = 10000;
constexpr int rounds = 5;
const QString chatId = QStringLiteral("export-bench");

void storeChat()
{
    MessageBuilder builder(QStringLiteral("Bench"));
    MessageProvider store(chatId);
    CacheManager::instance().db()->transaction([&] {
        for (int i = 0; i < messageCount; ++i) {
            const QString text = QStringLiteral("Message %1: a sentence of ordinary length in a long conversation, "
                                                "with `code` and **bold** words as replies have them.")
                                     .arg(i);
            store.insertMessage(i % 2 ? builder.agentReplyMsg(QStringLiteral("42 tokens"), text) : builder.questionMsg(text),
                                {});
        }
    });
}

double exportSeconds(ChatExportFormat::Kind kind, const QString &path)
{
    ChatExporter exporter(chatId, ChatExportFormat(kind, {chatId, QStringLiteral("Bench"), std::nullopt}), path);
    QElapsedTimer timer;
    timer.start();
    const bool written = exporter.runToEnd();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!written || exporter.done() != messageCount) {
        std::fprintf(stderr, "export wrote %lld of %d messages\n", static_cast<long long>(exporter.done()), messageCount);
        std::exit(1);
    }
    return seconds;
}

// Every column of the chat's rows, in stored order, each value copied out of the statement.
double plainReadSeconds(const QString &databasePath)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM chat_detail WHERE uuid = ?1 ORDER BY id", -1, &select, nullptr);
    const QByteArray id = chatId.toUtf8();
    sqlite3_bind_text(select, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    std::vector<std::string> values;
    int rows = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        ++rows;
        for (int column = 0; column < sqlite3_column_count(select); ++column) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(select, column));
            values.emplace_back(text ? text : "");
        }
    }
    sqlite3_finalize(select);
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    if (rows != messageCount) {
        std::fprintf(stderr, "plain read %d rows\n", rows);
        std::exit(1);
    }
    return seconds;
}

double best(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    qputenv("NORVO_DOCUMENTS_DIR", dir.path().toUtf8());
    CacheManager::instance().initCache(dir.filePath(QStringLiteral("preferences.ini")));
    NorvoLocalDelegate::delegate().load(QStringLiteral("en"));
    storeChat();
    const QString databasePath = CacheManager::instance().db()->filePath();

    std::vector<double> markdown, json, plain;
    for (int round = 0; round < rounds; ++round) {
        plain.push_back(plainReadSeconds(databasePath));
        markdown.push_back(exportSeconds(ChatExportFormat::Kind::markdown, dir.filePath(QStringLiteral("chat.md"))));
        json.push_back(exportSeconds(ChatExportFormat::Kind::json, dir.filePath(QStringLiteral("chat.json"))));
    }
    std::fprintf(stderr, "export 10k: Markdown %.1f ms, JSON %.1f ms; plain read %.1f ms\n", best(markdown) * 1e3,
                 best(json) * 1e3, best(plain) * 1e3);
    std::printf("bench export-10k-messages-vs-plain-read: %.2f (goal <= 3.0)\n",
                std::max(best(markdown), best(json)) / best(plain));
    return 0;
}
