// What the application must never do with what it is handed: splice outside values into SQL,
// trust a transport peer it cannot verify, or leave a password or key in a file or its output.

#include "CurlTransfer.h"
#include "AwaitReply.h"
#include "DevServiceProcess.h"
#include "RequestChannelHost.h"

#include "channel/ChannelMessenger.h"
#include "chat/ChatPageState.h"
#include "core/AppSettings.h"
#include "core/CacheManager.h"
#include "core/KVMemoryCache.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "database/ChatConversationProvider.h"
#include "database/MessageProvider.h"
#include "database/PromptProvider.h"
#include "network/Api.h"
#include "network/NetUtils.h"
#include "shell/NorvoLocalDelegate.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <dlfcn.h>
#include <iostream>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sqlite3.h>
#include <thread>

// Every SQL text the process hands to SQLite passes through here first (the program's own
// definition takes precedence over the library's for every caller).
namespace {
// Guards recordedSql, because SQL can be prepared on any thread; the three wrappers and the test
// that sets or clears the list all take it.
std::mutex sqlMutex;
// Points at the test's list only while sqlTextsNeverHoldOutsideValues collects; while it is null,
// statements pass through unrecorded.
QStringList *recordedSql = nullptr;

// A negative length means the text runs to its terminating NUL, so strlen measures it;
// sqlite3_exec passes -1 for that reason.
void recordSql(const char *sql, int length)
{
    std::lock_guard lock(sqlMutex);
    if (recordedSql && sql)
        recordedSql->append(QString::fromUtf8(sql, length < 0 ? qsizetype(std::strlen(sql)) : qsizetype(length)));
}
} // namespace

// Because this definition takes precedence for the whole process, it records the SQL text and then
// forwards the unchanged arguments to the next definition of the symbol, which is SQLite's own.
extern "C" int sqlite3_prepare_v2(sqlite3 *db, const char *sql, int length, sqlite3_stmt **statement,
                                  const char **tail)
{
    using Real = int (*)(sqlite3 *, const char *, int, sqlite3_stmt **, const char **);
    // Looked up once, on the first call, through the function-local static; RTLD_NEXT skips this
    // definition, so the call does not come back here.
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sqlite3_prepare_v2"));
    // Recording happens before preparing, so even a text that SQLite rejects shows up in the list.
    recordSql(sql, length);
    return real(db, sql, length, statement, tail);
}

// The same interception for the v3 entry point; its extra flags pass through untouched.
extern "C" int sqlite3_prepare_v3(sqlite3 *db, const char *sql, int length, unsigned int flags,
                                  sqlite3_stmt **statement, const char **tail)
{
    using Real = int (*)(sqlite3 *, const char *, int, unsigned int, sqlite3_stmt **, const char **);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sqlite3_prepare_v3"));
    recordSql(sql, length);
    return real(db, sql, length, flags, statement, tail);
}

extern "C" int sqlite3_exec(sqlite3 *db, const char *sql, int (*callback)(void *, int, char **, char **),
                            void *argument, char **error)
{
    using Real = int (*)(sqlite3 *, const char *, int (*)(void *, int, char **, char **), void *, char **);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sqlite3_exec"));
    recordSql(sql, -1);
    return real(db, sql, callback, argument, error);
}

namespace {

// Upper bound in milliseconds for each wait on a reply, a handshake, a sign-out or the child's
// first line; the child's whole run gets 60 s separately.
constexpr int waitMs = 20000;
// The child registers and signs in with it, and the parent then searches for it as UTF-8 bytes and
// as Base64.
const QString password = QStringLiteral("Secret-pässword-4711");
// Given to the local service as its OpenAI key and bound in the child as the user's own key.
const QString ownKey = QStringLiteral("sk-own-key-never-stored-8d1f2a");

// A self-signed certificate for 127.0.0.1 (the name is right; only the trust is missing).
struct SelfSigned {
    QSslCertificate certificate;
    QSslKey key;
};

// Builds a P-256 key and an X.509 certificate with OpenSSL, then hands both over to Qt as PEM
// text; the OpenSSL results go unchecked, and the test checks only that the certificate is not
// null.
SelfSigned makeSelfSigned()
{
    EVP_PKEY *pkey = EVP_EC_gen("P-256");
    X509 *x509 = X509_new();
    // Version value 2 is the zero-based encoding of X.509 v3, which is needed for the
    // subjectAltName extension below.
    X509_set_version(x509, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    // Valid from a minute before signing until an hour after it, so small clock differences do not
    // make it not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(x509), -60);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, pkey);
    X509_NAME *name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject: this is what makes the certificate self-signed and untrusted by
    // default.
    X509_set_issuer_name(x509, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject in the extension context are both this certificate.
    X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
    X509_EXTENSION *altName = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(x509, altName, -1);
    // X509_add_ext stores its own copy, so the local extension is freed at once.
    X509_EXTENSION_free(altName);
    X509_sign(x509, pkey, EVP_sha256());

    BIO *certBio = BIO_new(BIO_s_mem());
    BIO *keyBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, x509);
    PEM_write_bio_PrivateKey(keyBio, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    // BIO_get_mem_data only points into the BIO's buffer, so the bytes are copied into a
    // QByteArray before the BIO is freed.
    const auto take = [](BIO *bio) {
        char *data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        return QByteArray(data, length);
    };
    // QSsl::Ec must match the generated key's type, or Qt reads a null key.
    SelfSigned result{QSslCertificate(take(certBio)), QSslKey(take(keyBio), QSsl::Ec)};
    // All OpenSSL objects are freed only after the copies in result exist.
    BIO_free(certBio);
    BIO_free(keyBio);
    X509_free(x509);
    EVP_PKEY_free(pkey);
    return result;
}

// A TLS server on 127.0.0.1 that counts the connections whose handshake succeeded.
class TlsServer {
public:
    // Counting in the pending-connection handler works because QSslServer queues a socket only
    // after its handshake has succeeded.
    explicit TlsServer(const SelfSigned &identity)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(identity.certificate);
        configuration.setPrivateKey(identity.key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // the server asks for no client certificate
        m_server.setSslConfiguration(configuration);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            // Drains every queued socket for each signal; each one gets a complete 200 reply with
            // an empty JSON body and is then closed.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++encrypted;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
                socket->disconnectFromHost();
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }
    // Read by the test on the main thread while QTRY runs the event loop that increments it.
    int encrypted = 0;

private:
    QSslServer m_server;
};

// The session of secretsLeaveNoTrace, run in a child process whose output the parent reads:
// registration and sign-in with a password, chats over the service and with an own key through
// both direct transports, a sign-out. Debug logging of all our categories is on.
int runSessionChild()
{
    // Called without a path, so the store lands wherever the environment the parent set up points;
    // the parent scans that home afterwards.
    CacheManager::instance().initCache();
    // Exit code 2 means the strings did not load, 3 a failed step, 0 success; the parent accepts
    // only 0.
    if (!NorvoLocalDelegate::delegate().load("en"))
        return 2;
    RequestChannelHost host(ChannelMessenger::instance(), AppSettings::openAiBaseUrl(), [] { return std::string(); });
    const QString email = qEnvironmentVariable("NORVO_TEST_EMAIL");
    const auto fail = [](const char *step) {
        std::cerr << "session step failed: " << step << std::endl;
        return 3;
    };
    if (!await<BaseModel>([&](auto done) { Api::checkEmail(email, done); }))
        return fail("checkEmail");
    // The parent waits for this line before asking the service for the code, then writes the code
    // to stdin, where getline blocks until it arrives.
    std::cout << "waiting for code" << std::endl;
    std::string code;
    std::getline(std::cin, code);
    if (!await<BaseModel>([&](auto done) { Api::checkEmailCode(email, QString::fromStdString(code), done); }))
        return fail("checkEmailCode");
    if (!await<BaseModel>([&](auto done) { Api::register_(email, password, "Secret", done); }))
        return fail("register");
    const auto signedIn = await<BaseModel>([&](auto done) { Api::userLogin("", "", email, password, done); });
    if (!signedIn || signedIn->userId.isEmpty())
        return fail("userLogin");
    LoginManager::instance().saveUserId(signedIn->userId);
    // The user id is saved as the token too.
    LoginManager::instance().saveToken(signedIn->userId);

    // A fresh ChatPageState for each chat; success means sending ended within waitMs and no retry
    // is offered, so an error reply counts as a failure.
    const auto chat = [](const QString &chatId, const QString &question) {
        ChatPageState state;
        state.setParams({{"uuid", chatId}, {"chatName", "Secret"}});
        state.start();
        state.send(question);
        return QTest::qWaitFor([&] { return !state.sending(); }, waitMs) && !state.retryVisible();
    };
    // Going by the step names, useStream "0" gives the streamed chat and "1" the single reply.
    AppConfig config;
    config.useStream = QStringLiteral("0");
    KVMemoryCache::instance().put(config);
    if (!chat("secret-streamed", "streamed question"))
        return fail("streamed chat");
    config.useStream = QStringLiteral("1");
    KVMemoryCache::instance().put(config);
    if (!chat("secret-single", "single question"))
        return fail("single-reply chat");

    // The own key is added at the service and bound to the saved user with token use type "2"
    // before the direct chats.
    if (!await<BaseModel>([&](auto done) { Api::addOrDeleteAppKey(ownKey, "1", done); }))
        return fail("addOrDeleteAppKey");
    UserInfoModel info;
    info.tokenUseType = QStringLiteral("2");
    info.userBindAppKey = ownKey;
    LoginManager::instance().saveUser(info);
    // One direct chat per overridden operating system; the overrides are reset before sign-out.
    for (const char *os : {"linux", "windows"}) {
        Platform::instance().overrideOperatingSystem(QString::fromLatin1(os));
        if (!chat(QStringLiteral("secret-direct-%1").arg(QLatin1String(os)), "direct question"))
            return fail("direct chat");
    }
    Platform::instance().resetOverrides();
    bool signedOut = false;
    // logOut reports through a callback, so the flag is polled while QTest::qWaitFor runs the
    // event loop.
    LoginManager::instance().logOut([&] { signedOut = true; });
    if (!QTest::qWaitFor([&] { return signedOut; }, waitMs))
        return fail("logOut");
    std::cout << "session complete" << std::endl;
    return 0;
}

} // namespace

// The three slots cover SQL texts, peer verification and a whole session; the last one starts this
// same binary as the child.
class SecretsTest : public QObject {
    Q_OBJECT

private slots:
    // Every store operation gets a value that would change the statement if it were spliced in;
    // not one SQL text that reached SQLite holds it.
    void sqlTextsNeverHoldOutsideValues()
    {
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        // Set before any provider is created below.
        qputenv("NORVO_DOCUMENTS_DIR", documents.path().toUtf8());
        CacheManager::instance().initCache(documents.filePath("preferences.ini"));
        // The quote, parenthesis, semicolon, comment dashes and double quote would change a
        // statement if spliced in; only the prefix mk7 is searched for, so an escaped copy of the
        // marker is caught too.
        const QString marker = QStringLiteral("mk7'); DROP TABLE chat_detail; --\"");
        LoginManager::instance().saveUserId(marker); // the service's user id is outside input too
        LoginManager::instance().saveToken(marker);
        QStringList sql;
        {
            std::lock_guard lock(sqlMutex);
            // Recording covers only what the providers do below.
            recordedSql = &sql;
        }
        ChatConversationProvider chats;
        SyncChatListModel changed;
        changed.timestamp = marker;
        changed.chatList = {ChatInfoModel{marker, marker, marker, "2024-05-01T10:00:00", "1"}};
        // Each read-back equal to marker shows that the value was stored and returned whole, not
        // stripped or rejected.
        QCOMPARE(chats.syncChatList2Db(changed).size(), std::size_t(1));
        QCOMPARE(chats.getTimestamp(), marker);
        chats.insertOrUpdateShortMsg(marker, marker);
        chats.saveMaxTokens(marker, 77);

        MessageProvider messages(marker);
        ChatMessage message;
        message.author.id = marker;
        message.id = marker;
        message.text = marker;
        messages.insertMessage(message, marker);
        const auto rows = messages.latestMessage();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(MessageProvider::messageOf(rows.front()).text, marker);
        messages.loadMoreMessage(rows.front().id);
        messages.saveMaxTokens(QStringLiteral("55"));
        QCOMPARE(messages.removeLastMessageById(marker), 1);
        messages.clearAllMessage();

        PromptProvider prompts;
        PromptInfoModel promptChanges;
        promptChanges.timestamp = marker;
        promptChanges.promptList = {PromptInfo{marker, marker, marker, "1", marker, "1", "0"}};
        prompts.syncPromptList2Db(promptChanges);
        QCOMPARE(prompts.getPromptById(marker).promptTitle, marker);
        QCOMPARE(prompts.getUserPromptList().size(), 1);
        prompts.deletePrompt();
        prompts.clearPrompt();
        {
            std::lock_guard lock(sqlMutex);
            recordedSql = nullptr;
        }
        // A floor of ten statements makes sure the wrappers saw the providers' work; an empty list
        // would pass the scan vacuously.
        QVERIFY(sql.size() >= 10); // the statements were seen at all
        for (const QString &statement : sql)
            QVERIFY2(!statement.contains(QLatin1String("mk7")), qPrintable(statement));
        // Back to the default location before the temporary directory is removed at scope end.
        CacheManager::instance().initCache();
    }

    // A peer with a certificate nobody vouches for gets no request, through libcurl (the host's
    // transfers) or through Qt (the app's own HTTP client). The first connection shows that the
    // server itself works for a client that trusts its certificate.
    void transfersVerifyThePeer()
    {
        const SelfSigned identity = makeSelfSigned();
        QVERIFY(!identity.certificate.isNull());
        TlsServer server(identity);
        QVERIFY(server.listen());

        // This client trusts the certificate as a CA, so its handshake must succeed; the count of
        // 1 shows that the server itself works and that later refusals come from verification.
        QSslSocket trusting;
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        trust.addCaCertificate(identity.certificate);
        trusting.setSslConfiguration(trust);
        trusting.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port());
        QTRY_COMPARE(server.encrypted, 1);
        trusting.abort();

        std::atomic<bool> finished{false};
        CurlTransfer::Result curlResult;
        // perform blocks, so it runs on its own thread while QTRY keeps the main thread's event
        // loop turning; otherwise the Qt server could not accept or handshake.
        std::thread transfer([&] {
            CurlTransfer::Request request;
            request.url = (server.url() + "/v1/chat/completions").toStdString();
            request.body = "{}";
            // The callback accepts every chunk.
            curlResult = CurlTransfer::perform(request, [](std::string_view, long) { return true; });
            finished = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(), waitMs);
        transfer.join();
        // The error must mention a certificate or SSL, so a refused connection or another failure
        // does not pass as verification.
        QVERIFY(!curlResult.completed);
        QVERIFY2(QString::fromStdString(curlResult.error).contains("certificate", Qt::CaseInsensitive)
                     || QString::fromStdString(curlResult.error).contains("SSL", Qt::CaseInsensitive),
                 curlResult.error.c_str());

        // The optional tells an uncalled callback apart from a call with a null exception pointer.
        std::optional<std::exception_ptr> qtError;
        NetUtils::requestMap(QStringLiteral("/appConfig"), {},
                             [&](std::optional<nlohmann::json>, std::exception_ptr error) { qtError = error; },
                             server.url() + "/norvo/");
        QTRY_VERIFY_WITH_TIMEOUT(qtError.has_value(), waitMs);
        QVERIFY(*qtError);
        // Still 1: neither the curl transfer nor the Qt request completed a handshake.
        QCOMPARE(server.encrypted, 1); // only the trusting client got through
    }

    // A whole session in a child process: neither the password nor the cipher keys nor the own
    // API key appear in any file it wrote or in anything it printed.
    void secretsLeaveNoTrace()
    {
        // A local service with no pacing that holds the own key as its OpenAI key.
        DevServiceProcess service{{QStringLiteral("--pace-ms"), QStringLiteral("0"), QStringLiteral("--openai-key"), ownKey}};
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // The process id makes the address different for each run.
        const QString email = QStringLiteral("secret.%1@example.org").arg(QCoreApplication::applicationPid());

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Documents, config, XDG config and HOME all point into the temporary directory, so the
        // scan afterwards covers what the child wrote there.
        environment.insert("NORVO_DOCUMENTS_DIR", home.filePath("documents"));
        environment.insert("NORVO_CONFIG_DIR", home.filePath("config"));
        environment.insert("XDG_CONFIG_HOME", home.filePath("xdg"));
        environment.insert("HOME", home.path());
        environment.insert("NORVO_SERVICE_URL", service.serviceUrl());
        environment.insert("NORVO_OPENAI_URL", service.rootUrl());
        environment.insert("NORVO_TEST_EMAIL", email);
        // Debug logging on for all norvo categories, so anything logged ends up in the output that
        // is checked.
        environment.insert("QT_LOGGING_RULES", "norvo.*.debug=true");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--session-child")});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        // Each poll appends whatever stdout holds and stops on the prompt or on an early exit of
        // the child.
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("waiting for code")
                                     || child.state() != QProcess::Running,
                                 waitMs);
        const QString code = service.waitForCode(email);
        QVERIFY(!code.isEmpty());
        child.write(code.toUtf8() + "\n");
        // The whole session gets 60 s.
        QVERIFY(child.waitForFinished(60000));
        output += child.readAllStandardOutput();
        const QByteArray errors = child.readAllStandardError();
        // On failure stderr is shown; afterwards it is appended to output, so it is scanned as
        // well.
        QVERIFY2(child.exitCode() == 0 && output.contains("session complete"), errors.constData());
        output += errors;

        // Each secret is searched for raw and as Base64; the reply key is also searched for in
        // lower-case hex, upper-case hex and raw bytes.
        const QByteArray replyKeyHex = AppSettings::replyKey();
        QList<QPair<const char *, QByteArray>> secrets{
            {"password", password.toUtf8()},
            {"own API key", ownKey.toUtf8()},
            {"request key", AppSettings::requestKey()},
            {"reply key (hexadecimal)", replyKeyHex},
            {"reply key (upper-case hexadecimal)", replyKeyHex.toUpper()},
            {"reply key (bytes)", QByteArray::fromHex(replyKeyHex)},
        };
        const auto check = [&](const QByteArray &content, const QString &where) {
            for (const auto &[name, secret] : secrets) {
                QVERIFY2(!content.contains(secret), qPrintable(QStringLiteral("%1 found in %2").arg(name, where)));
                QVERIFY2(!content.contains(secret.toBase64()), qPrintable(QStringLiteral("%1 (Base64) found in %2").arg(name, where)));
            }
        };
        check(output, "the program's output");
        int files = 0;
        // Hidden files are included, and subdirectories are walked.
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            check(file.readAll(), file.fileName());
            ++files;
        }
        // Counting files keeps an empty directory from passing the scan.
        QVERIFY(files >= 2); // the preferences and the database at least
    }
};

int main(int argc, char **argv)
{
    // The same binary serves as test runner and, when started with --session-child by
    // secretsLeaveNoTrace, as the session child; both need the application object.
    QGuiApplication application(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--session-child") == 0)
        return runSessionChild();
    SecretsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secrets.moc"
