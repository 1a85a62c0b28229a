// Faults end to end against the development service: the service down, a connection dropped in
// the middle of a reply, a sign-in that expires in the middle of a session, a reply that never
// comes, an unusable database file, and the program killed while a reply streams.

#include "AwaitReply.h"
#include "DevServiceProcess.h"

#include "chat/ChatPageState.h"
#include "core/CacheManager.h"
#include "core/KVMemoryCache.h"
#include "core/LoginManager.h"
#include "database/DatabaseError.h"
#include "database/MessageProvider.h"
#include "database/UnsavedMessages.h"
#include "network/Api.h"
#include "network/NetUtils.h"
#include "shell/NorvoLocalDelegate.h"
#include "shell/NorvoLocalManager.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <iostream>
#include <optional>
#include <sqlite3.h>

namespace {

constexpr int replyWaitMs = 20000;

QString text(const char *key)
{
    return NorvoLocalManager::of().text(QString::fromLatin1(key));
}

QStringList shownTexts(ChatPageState &state)
{
    QStringList texts;
    for (const ChatMessage &message : state.messages()->messages())
        texts.prepend(message.text); // oldest first
    return texts;
}

QStringList storedTexts(const QString &chatId)
{
    QStringList texts;
    MessageProvider store(chatId);
    for (const ChatMessage &message : MessageProvider::messagesOf(store.latestMessage()))
        texts.prepend(message.text);
    return texts;
}

void useStreamedRoute()
{
    AppConfig config;
    config.useStream = QStringLiteral("0");
    KVMemoryCache::instance().put(config);
}

std::unique_ptr<ChatPageState> openChat(const QString &chatId)
{
    auto state = std::make_unique<ChatPageState>();
    state->setParams({{"uuid", chatId}, {"chatName", "Faults"}});
    state->start();
    return state;
}

// A local address where nothing listens.
QString closedServiceUrl()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return {};
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/norvo/").arg(port);
}

// Reads one SQLite file through a connection of its own.
QStringList sqliteColumn(const QString &file, const char *statement, QString *error = nullptr)
{
    QStringList values;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return values;
    }
    char *message = nullptr;
    sqlite3_exec(
        db, statement,
        [](void *out, int, char **row, char **) {
            static_cast<QStringList *>(out)->append(row[0] ? QString::fromUtf8(row[0]) : QStringLiteral("NULL"));
            return 0;
        },
        &values, &message);
    if (error && message)
        *error = QString::fromUtf8(message);
    sqlite3_free(message);
    sqlite3_close(db);
    return values;
}

// The child process of killedWhileAReplyStreams: it opens a chat, sends a question (stored at
// once) and runs, the reply on its way, until it is killed.
int runStreamingChild()
{
    CacheManager::instance().initCache();
    if (!NorvoLocalDelegate::delegate().load("en"))
        return 2;
    const QString user = qEnvironmentVariable("NORVO_TEST_USER");
    LoginManager::instance().saveUserId(user);
    LoginManager::instance().saveToken(user);
    useStreamedRoute();
    auto chat = openChat(qEnvironmentVariable("NORVO_TEST_CHAT"));
    chat->send(QStringLiteral("question before the kill"));
    return QCoreApplication::exec();
}

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private:
    DevServiceProcess service{{QStringLiteral("--pace-ms"), QStringLiteral("0")}};
    QString user;

    void signUp()
    {
        const QString email = QStringLiteral("faults.%1@example.org").arg(QCoreApplication::applicationPid());
        QVERIFY(await<BaseModel>([&](auto done) { Api::checkEmail(email, done); }));
        const QString code = service.waitForCode(email);
        QVERIFY(!code.isEmpty());
        QVERIFY(await<BaseModel>([&](auto done) { Api::checkEmailCode(email, code, done); }));
        QVERIFY(await<BaseModel>([&](auto done) { Api::register_(email, "fault pass", "Faults", done); }));
        auto signedIn = await<BaseModel>([&](auto done) { Api::userLogin("", "", email, "fault pass", done); });
        QVERIFY(signedIn);
        QVERIFY(!signedIn->userId.isEmpty());
        user = signedIn->userId;
    }

    void signIn()
    {
        LoginManager::instance().saveUserId(user);
        LoginManager::instance().saveToken(user);
    }

    static QString newChatId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        qputenv("NORVO_OPENAI_URL", service.rootUrl().toUtf8());
        CacheManager::instance().initCache();
        QVERIFY(NorvoLocalDelegate::delegate().load("en"));
        signUp();
    }

    void init()
    {
        QVERIFY(service.resetControls());
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        NetUtils::setTimeouts({});
        signIn();
        useStreamedRoute();
    }

    void cleanupTestCase() { NetUtils::setTimeouts({}); }

    // Nothing listens at the service's address: the question stays, the failure is shown, and the
    // same question goes out again once the service is there.
    void serviceDownAtStart()
    {
        const QString closed = closedServiceUrl();
        QVERIFY(!closed.isEmpty());
        qputenv("NORVO_SERVICE_URL", closed.toUtf8());
        QVERIFY(!await<AppConfig>([](auto done) { Api::appConfig(done); }));

        const QString chatId = newChatId();
        auto chat = openChat(chatId);
        chat->send("Are you there?");
        QTRY_VERIFY_WITH_TIMEOUT(chat->retryVisible(), replyWaitMs);
        QVERIFY(!chat->sending());
        QCOMPARE(shownTexts(*chat).last(), text("netError"));
        QVERIFY(storedTexts(chatId).contains("Are you there?"));

        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        chat->retry();
        QTRY_VERIFY_WITH_TIMEOUT(!chat->sending(), replyWaitMs);
        QVERIFY(!chat->retryVisible());
        QVERIFY2(chat->messages()->newest().text.contains("Are you there?"), qPrintable(chat->messages()->newest().text));
        QVERIFY(!chat->messages()->newest().tips().isEmpty());
    }

    // The service closes the connection after a few records: what arrived stays on screen, and
    // the retry brings the whole reply.
    void connectionDroppedMidReply()
    {
        QVERIFY(service.control(R"({"dropAfter":3,"paceMs":20})"));
        const QString chatId = newChatId();
        auto chat = openChat(chatId);
        chat->send("Tell me about autumn in Kyoto");
        QTRY_VERIFY_WITH_TIMEOUT(chat->retryVisible(), replyWaitMs);
        QVERIFY(!chat->sending());
        const QString partial = chat->messages()->newest().text;
        QVERIFY(!partial.isEmpty());
        QVERIFY(partial != "Tell me about autumn in Kyoto");
        QVERIFY(storedTexts(chatId).contains("Tell me about autumn in Kyoto"));

        QVERIFY(service.resetControls());
        chat->retry();
        QTRY_VERIFY_WITH_TIMEOUT(!chat->sending(), replyWaitMs);
        QVERIFY(!chat->retryVisible());
        const ChatMessage &reply = chat->messages()->newest();
        QVERIFY(reply.text.size() > partial.size());
        QVERIFY(!reply.tips().isEmpty());
        QCOMPARE(storedTexts(chatId).last(), reply.text);
    }

    // The sign-in expires mid-session: the user is signed out, every stored chat stays.
    void signInExpiresMidSession()
    {
        const QString chatId = newChatId();
        auto chat = openChat(chatId);
        chat->send("Remember this");
        QTRY_VERIFY_WITH_TIMEOUT(!chat->sending(), replyWaitMs);
        QVERIFY(!chat->retryVisible());
        const QStringList before = storedTexts(chatId);
        QCOMPARE(before.size(), 3); // welcome, question, reply

        QVERIFY(service.control(R"({"fail":401})"));
        QVERIFY(!await<SyncChatListModel>([](auto done) { Api::syncChatList("", done); }));
        QTRY_VERIFY(!LoginManager::instance().isUserLogin());
        QCOMPARE(LoginManager::instance().getToken(), QString());
        QCOMPARE(storedTexts(chatId), before);
        // The open screen still works on what it has.
        QCOMPARE(shownTexts(*chat), before);
    }

    // A reply that never comes ends in the failure notice once the wait for the first data runs
    // out (shortened here), and the screen takes the next try.
    void replyThatNeverComes()
    {
        NetUtils::setTimeouts({std::chrono::milliseconds(5000), std::chrono::milliseconds(400)});
        QVERIFY(service.control(R"({"delayMs":3000})"));
        const QString chatId = newChatId();
        auto chat = openChat(chatId);
        chat->send("Hello?");
        QTRY_VERIFY_WITH_TIMEOUT(chat->retryVisible(), 2500); // well before the service answers
        QVERIFY(!chat->sending());
        QCOMPARE(shownTexts(*chat).last(), text("netError"));

        QVERIFY(service.resetControls());
        NetUtils::setTimeouts({});
        chat->retry();
        QTRY_VERIFY_WITH_TIMEOUT(!chat->sending(), replyWaitMs);
        QVERIFY(!chat->retryVisible());
        QVERIFY(chat->messages()->newest().text.contains("Hello?"));
    }

    // "norvo2.db" that is not a database, or of a newer schema: every store operation reports it,
    // the chat still works without storing, and the file keeps every byte.
    void unusableDatabaseLeavesTheFileAndTheChat_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("not a database") << QByteArray("garbage");
        QTest::newRow("newer schema") << QByteArray("newer");
    }
    void unusableDatabaseLeavesTheFileAndTheChat()
    {
        QFETCH(QByteArray, kind);
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        const QString file = QDir(documents.path()).filePath("norvo2.db");
        if (kind == "garbage") {
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray("not a database, only text\n").repeated(200));
        } else {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "CREATE TABLE kept (x); INSERT INTO kept VALUES (7); PRAGMA user_version = 9;",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();

        const QByteArray home = qgetenv("NORVO_DOCUMENTS_DIR");
        qputenv("NORVO_DOCUMENTS_DIR", documents.path().toUtf8());
        CacheManager::instance().initCache();
        signIn();
        useStreamedRoute();
        {
            bool refused = false;
            try {
                MessageProvider("any").latestMessage();
            } catch (const DatabaseError &error) {
                refused = !error.message().isEmpty();
            }
            QVERIFY(refused);

            auto chat = openChat(newChatId());
            chat->send("Still there?");
            QTRY_VERIFY_WITH_TIMEOUT(!chat->sending(), replyWaitMs);
            QVERIFY(!chat->retryVisible());
            QVERIFY(chat->messages()->newest().text.contains("Still there?"));
            // What the chat said waits in memory, and the chat says why.
            QCOMPARE(UnsavedMessages::instance().count(), 3); // welcome, question, reply
            QVERIFY(chat->unsavedBannerVisible());
            QVERIFY(chat->unsavedBannerReason().startsWith(text("storageReasonUnusable")));
        }
        UnsavedMessages::instance().clearForTesting();
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), bytes);
        QVERIFY(!QFile::exists(file + "-journal"));
        QVERIFY(!QFile::exists(file + "-wal"));

        qputenv("NORVO_DOCUMENTS_DIR", home);
        CacheManager::instance().initCache();
    }

    // The program dies (SIGKILL) while a reply is on its way: every message stored before is still
    // there, the file passes SQLite's integrity check and takes new messages.
    void killedWhileAReplyStreams()
    {
        QVERIFY(service.control(R"({"paceMs":150})"));
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        const QString chatId = newChatId();

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NORVO_DOCUMENTS_DIR", documents.path());
        environment.insert("NORVO_CONFIG_DIR", documents.filePath("config"));
        environment.insert("NORVO_TEST_USER", user);
        environment.insert("NORVO_TEST_CHAT", chatId);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--streaming-child")});
        QVERIFY(child.waitForStarted());
        // The question is stored when it is sent; the reply is then on its way (the service
        // paces it slowly), and the program dies in the middle of the exchange.
        const QString file = QDir(documents.path()).filePath("norvo2.db");
        QTRY_VERIFY_WITH_TIMEOUT(
            sqliteColumn(file, "SELECT count(*) FROM chat_detail WHERE msg LIKE '%question before the kill%'")
                    == QStringList{"1"}
                || child.state() != QProcess::Running,
            replyWaitMs);
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        QVERIFY(child.waitForFinished());

        QString error;
        QCOMPARE(sqliteColumn(file, "PRAGMA integrity_check", &error), QStringList{"ok"});
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const QByteArray home = qgetenv("NORVO_DOCUMENTS_DIR");
        qputenv("NORVO_DOCUMENTS_DIR", documents.path().toUtf8());
        CacheManager::instance().initCache();
        signIn();
        // Every stored row (chat, type, id), so that a failure shows which message went missing.
        const QStringList rows = sqliteColumn(file, "SELECT uuid || ' ' || msg_type || ' ' || msg_id FROM chat_detail");
        QVERIFY2(storedTexts(chatId) == (QStringList{text("welcomeMessage"), "question before the kill"}),
                 qPrintable(QStringLiteral("chat %1, rows: %2").arg(chatId, rows.join(QStringLiteral("; ")))));
        {
            QVERIFY(service.resetControls());
            auto chat = openChat(chatId);
            QCOMPARE(shownTexts(*chat), (QStringList{text("welcomeMessage"), "question before the kill"}));
            chat->send("after the restart");
            QTRY_VERIFY_WITH_TIMEOUT(!chat->sending(), replyWaitMs);
            QCOMPARE(storedTexts(chatId).mid(0, 3),
                     (QStringList{text("welcomeMessage"), "question before the kill", "after the restart"}));
        }
        qputenv("NORVO_DOCUMENTS_DIR", home);
        CacheManager::instance().initCache();
    }
};

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--streaming-child") == 0)
        return runStreamingChild();
    FaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
