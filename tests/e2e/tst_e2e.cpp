// The real `norvo` program against the development service, driven as a user would drive it:
// clicks at the centre of items found by name or text, typed keys, what the screens show. The
// journeys build on each other (one account, one chat) and run in order; each ends with a
// screenshot in e2e-artifacts/ under the build folder.

#include "DevServiceProcess.h"
#include "NorvoProcess.h"
#include "network/Api.h"
#include "startup/CacheManager.h"
#include "startup/LoginManager.h"

#include <QDir>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

namespace {

const QString email = QStringLiteral("traveller@example.com");
const QString password = QStringLiteral("Secret-pass-1");
const QString chatName = QStringLiteral("Trip planner");
const QString promptTitle = QStringLiteral("Travel guide");
const QString firstQuestion = QStringLiteral("Which trains run from Lyon to Turin?");
const QString secondQuestion = QStringLiteral("And the ferries from Genoa?");

using Item = QJsonObject;
Item named(const QString &name, int index = 0) { return NorvoProcess::named(name, index); }
Item showing(const QString &text, bool contains = false) { return NorvoProcess::showing(text, contains); }

template <typename Model, typename Call>
std::optional<Model> await(Call call)
{
    std::optional<Model> result;
    bool done = false;
    call([&](std::optional<Model> reply) {
        result = std::move(reply);
        done = true;
    });
    NorvoProcess::waitUntil([&] { return done; }, 15000);
    return result;
}

} // namespace

class TestE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void firstStartShowsSplashThenHome();
    void registerWithEmailCode();
    void createChatWithPrompt();
    void streamedReplyGrowsStopsAndRetries();
    void singleReplyAfterRestart();
    void signOutAndInKeepsChats();
    void restartKeepsEverything();

private:
    bool startProgram();
    bool fill(const QString &field, const QString &text);
    void screenshot(const QString &name);
    bool openChat();
    QStringList messages();
    bool waitForIdleChat(int timeoutMs = 20000);
    void signInFromLoginScreen();

    DevServiceProcess m_service;
    QTemporaryDir m_home;
    QString m_artifacts;
    std::unique_ptr<NorvoProcess> m_norvo;
};

void TestE2e::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorText()));
    QVERIFY(m_home.isValid());
    m_artifacts = QStringLiteral(NORVO_E2E_ARTIFACTS_DIR);
    QDir(m_artifacts).removeRecursively();
    QVERIFY(QDir().mkpath(m_artifacts));
    // This process uses the client's own Api as a second device of the same user.
    qputenv("NORVO_SERVICE_URL", m_service.serviceUrl().toUtf8());
    CacheManager::instance().initCache();
}

void TestE2e::cleanup()
{
    if (QTest::currentTestFailed() && m_norvo) {
        qWarning() << "norvo showed:" << m_norvo->texts();
        screenshot(QStringLiteral("failed-") + QString::fromLatin1(QTest::currentTestFunction()));
    }
}

bool TestE2e::startProgram()
{
    if (m_norvo && !m_norvo->closeWindow())
        qWarning() << "norvo did not end cleanly:" << m_norvo->errorText();
    m_norvo = std::make_unique<NorvoProcess>(m_home.filePath(QStringLiteral("config")),
                                             m_home.filePath(QStringLiteral("documents")), m_service.rootUrl());
    if (!m_norvo->start()) {
        qWarning() << m_norvo->errorText();
        return false;
    }
    return true;
}

// Empties a text field, then clicks it and types into it.
bool TestE2e::fill(const QString &field, const QString &text)
{
    return m_norvo->ok({{"cmd", "set"}, {"name", field}, {"property", "text"}, {"value", ""}})
        && m_norvo->click(named(field)) && m_norvo->type(text);
}

void TestE2e::screenshot(const QString &name)
{
    const QString path = QDir(m_artifacts).filePath(name + QStringLiteral(".png"));
    QVERIFY2(!m_norvo->grab(path).isEmpty(), qPrintable(path));
}

bool TestE2e::openChat()
{
    return m_norvo->waitShown(showing(chatName)) && m_norvo->click(showing(chatName))
        && m_norvo->waitShown(named(QStringLiteral("conversation")));
}

// The shown messages, oldest first.
QStringList TestE2e::messages()
{
    QStringList list;
    for (const QJsonValue &text : m_norvo->rows(named(QStringLiteral("conversation")), QStringLiteral("text")))
        list.prepend(text.toString());
    return list;
}

// No reply on its way: neither the stop control nor a half reply.
bool TestE2e::waitForIdleChat(int timeoutMs)
{
    return NorvoProcess::waitUntil(
        [&] {
            const QJsonValue text = m_norvo->property(named(QStringLiteral("stopRetry")), QStringLiteral("text"));
            return !text.toString().contains(QStringLiteral("Stop"));
        },
        timeoutMs);
}

void TestE2e::firstStartShowsSplashThenHome()
{
    QVERIFY(startProgram());
    // The splash comes first and stays at least 1.6 s: home is not there yet.
    QVERIFY(!m_norvo->isShown(named(QStringLiteral("listPane"))));
    screenshot(QStringLiteral("01-splash"));
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("listPane")), 10000));
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("addButton"))));
    screenshot(QStringLiteral("01-home"));
}

void TestE2e::registerWithEmailCode()
{
    // Adding a chat without an account opens the sign-in screen.
    QVERIFY(m_norvo->click(named(QStringLiteral("addButton"))));
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("emailField"))));
    QVERIFY(fill(QStringLiteral("emailField"), email));
    QVERIFY(m_norvo->click(named(QStringLiteral("continueButton"))));

    QVERIFY(m_norvo->waitShown(named(QStringLiteral("codeInput"))));
    const QString code = m_service.waitForCode(email);
    QVERIFY(!code.isEmpty());
    QVERIFY(m_norvo->click(named(QStringLiteral("codeInput"))));
    QVERIFY(m_norvo->type(code));

    QVERIFY(m_norvo->waitShown(named(QStringLiteral("passwordAgainField"))));
    QVERIFY(fill(QStringLiteral("nameField"), QStringLiteral("Traveller")));
    QVERIFY(fill(QStringLiteral("passwordField"), password));
    QVERIFY(fill(QStringLiteral("passwordAgainField"), password));
    screenshot(QStringLiteral("02-register-form"));
    QVERIFY(m_norvo->click(named(QStringLiteral("registerButton"))));

    // Signed in and back home: the sign-in dialog is gone and the list is the (empty) chat list.
    QVERIFY(NorvoProcess::waitUntil([&] { return !m_norvo->isShown(named(QStringLiteral("loginDialog"))); }));
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("emptyView"))));
    screenshot(QStringLiteral("02-registered-home"));
}

void TestE2e::createChatWithPrompt()
{
    // The same user adds a prompt from another device; the program learns of it at its next start.
    const auto signedIn = await<BaseModel>([](auto done) { Api::userLogin("", "", email, password, done); });
    QVERIFY(signedIn);
    LoginManager::instance().saveUserId(signedIn->userId);
    LoginManager::instance().saveToken(signedIn->userId);
    QVERIFY(await<BaseModel>([](auto done) {
        Api::addPrompts(promptTitle, QStringLiteral("Plans journeys"), QStringLiteral("You plan train journeys."), done);
    }));
    QVERIFY(startProgram());
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("emptyAddButton")), 15000));

    QVERIFY(m_norvo->click(named(QStringLiteral("emptyAddButton"))));
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("nameField"))));
    QVERIFY(fill(QStringLiteral("nameField"), chatName));
    QVERIFY(m_norvo->click(showing(QStringLiteral("No prompt"))));
    QVERIFY(m_norvo->waitShown(showing(promptTitle)));
    QVERIFY(m_norvo->click(showing(promptTitle)));
    QVERIFY(m_norvo->waitShown(showing(QStringLiteral("Create"))));
    QVERIFY(m_norvo->isShown(showing(promptTitle)));
    screenshot(QStringLiteral("03-new-chat-sheet"));
    QVERIFY(m_norvo->click(showing(QStringLiteral("Create"))));

    // The new chat is listed with the prompt's description as its short message.
    QVERIFY(m_norvo->waitShown(showing(chatName)));
    QVERIFY(m_norvo->waitShown(showing(QStringLiteral("Plans journeys"))));
    screenshot(QStringLiteral("03-chat-created"));
}

void TestE2e::streamedReplyGrowsStopsAndRetries()
{
    QVERIFY(m_service.control(R"({"paceMs": 60})"));
    QVERIFY(openChat());
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("promptLabel"))));
    QVERIFY(m_norvo->click(named(QStringLiteral("input"))));
    QVERIFY(m_norvo->type(firstQuestion));
    QVERIFY(m_norvo->click(named(QStringLiteral("sendButton"))));

    // The reply grows on screen while the stop control is offered.
    QVERIFY(m_norvo->waitShown(showing(QStringLiteral("Stop generating"), true)));
    qsizetype seen = 0;
    int grew = 0;
    QVERIFY(NorvoProcess::waitUntil([&] {
        const QStringList shown = messages();
        if (shown.size() == 2 && shown.last().size() > seen) {
            seen = shown.last().size();
            ++grew;
        }
        return grew >= 3;
    }));
    QCOMPARE(messages().first(), firstQuestion);
    screenshot(QStringLiteral("04-reply-growing"));

    // Stop: the reply stops growing and the control offers a retry.
    QVERIFY(m_norvo->click(named(QStringLiteral("stopRetry"))));
    QVERIFY(m_norvo->waitShown(showing(QStringLiteral("Regenerate"), true)));
    const QString stopped = messages().last();
    QTest::qWait(300); // several fragment intervals: nothing more may arrive
    QCOMPARE(messages().last(), stopped);

    // Retry: the question is asked again and a whole reply with its tips line arrives; the stop
    // and retry control goes away.
    QVERIFY(m_service.control(R"({"paceMs": 5})"));
    QVERIFY(m_norvo->click(named(QStringLiteral("stopRetry"))));
    QVERIFY(NorvoProcess::waitUntil(
        [&] {
            return !m_norvo->isShown(named(QStringLiteral("stopRetry")))
                && m_norvo->isShown(named(QStringLiteral("tipsLine"))) && messages().last() != stopped;
        },
        30000));
    const QStringList shown = messages();
    QCOMPARE(shown.first(), firstQuestion);
    QVERIFY(shown.last().size() > stopped.size());
    screenshot(QStringLiteral("04-reply-retried"));
}

void TestE2e::singleReplyAfterRestart()
{
    // The service now answers in one piece; the program reads that setting when it starts.
    QVERIFY(m_service.control(R"({"useStream": "1"})"));
    QVERIFY(startProgram());
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("listPane")), 15000));
    QVERIFY(openChat());
    const qsizetype before = messages().size();
    QVERIFY(m_norvo->click(named(QStringLiteral("input"))));
    QVERIFY(m_norvo->type(secondQuestion));
    QVERIFY(m_norvo->key(QStringLiteral("Return")));
    QVERIFY(NorvoProcess::waitUntil([&] { return messages().size() >= before + 2; }, 20000));
    QVERIFY(waitForIdleChat());
    const QStringList shown = messages();
    QCOMPARE(shown.at(before), secondQuestion);
    QVERIFY(!shown.last().isEmpty());
    screenshot(QStringLiteral("05-single-reply"));
    QVERIFY(m_service.resetControls());
}

void TestE2e::signInFromLoginScreen()
{
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("emailField"))));
    QVERIFY(fill(QStringLiteral("emailField"), email));
    QVERIFY(m_norvo->click(named(QStringLiteral("continueButton"))));
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("signInButton"))));
    QVERIFY(fill(QStringLiteral("passwordField"), password));
    QVERIFY(m_norvo->click(named(QStringLiteral("signInButton"))));
    QVERIFY(NorvoProcess::waitUntil([&] { return !m_norvo->isShown(named(QStringLiteral("loginDialog"))); }));
}

void TestE2e::signOutAndInKeepsChats()
{
    const qsizetype stored = messages().size();
    QVERIFY(stored >= 4);
    // The service ends the session: the next question signs the user out and opens the sign-in
    // screen. (The personal page's own sign-out control is not driven here.)
    QVERIFY(m_service.control(R"({"fail": 401})"));
    QVERIFY(m_norvo->click(named(QStringLiteral("input"))));
    QVERIFY(m_norvo->type(QStringLiteral("Are you still there?")));
    QVERIFY(m_norvo->key(QStringLiteral("Return")));
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("emailField"))));
    screenshot(QStringLiteral("06-signed-out"));
    QVERIFY(m_service.resetControls());

    // Signed in again: the chat and its messages (the unanswered question too) are still there.
    signInFromLoginScreen();
    QVERIFY(openChat());
    QVERIFY(NorvoProcess::waitUntil([&] { return messages().size() > stored; }));
    QCOMPARE(messages().first(), firstQuestion);
    QVERIFY(messages().contains(secondQuestion));
    screenshot(QStringLiteral("06-signed-in-again"));
}

void TestE2e::restartKeepsEverything()
{
    QVERIFY(openChat());
    const QStringList before = messages();
    QVERIFY(startProgram());
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("listPane")), 15000));
    QVERIFY(openChat());
    QVERIFY(m_norvo->isShown(showing(QStringLiteral("Plans journeys"))));
    QVERIFY(NorvoProcess::waitUntil([&] { return messages() == before; }));
    screenshot(QStringLiteral("07-after-restart"));
    QVERIFY(m_norvo->closeWindow());
}

QTEST_MAIN(TestE2e)
#include "tst_e2e.moc"
