// The real `norvo` program against the development service, driven as a user would drive it:
// clicks at the centre of items found by name or text, typed keys, what the screens show. The
// journeys build on each other (one account, one chat) and run in order; each ends with a
// screenshot in e2e-artifacts/ under the build folder.

#include "AwaitReply.h"
#include "DevServiceProcess.h"
#include "NorvoProcess.h"
#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "network/Api.h"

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
const QString editedPromptTitle = QStringLiteral("Rail guide");
const QString ownKey = QStringLiteral("sk-e2e-own-key-0123456789");
const QString firstQuestion = QStringLiteral("Which trains run from Lyon to Turin?");
const QString secondQuestion = QStringLiteral("And the ferries from Genoa?");
const QString ownKeyQuestion = QStringLiteral("Is there a night train to Vienna?");

using Item = QJsonObject;
Item named(const QString &name, int index = 0) { return NorvoProcess::named(name, index); }
Item showing(const QString &text, bool contains = false) { return NorvoProcess::showing(text, contains); }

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
    void ownKeyChatsThroughOpenAi();
    void editPromptFromChatSettings();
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
    bool ask(const QString &question);

    // --verbose: the service prints each request, which tells which route a question took.
    DevServiceProcess m_service{{QStringLiteral("--verbose"), QStringLiteral("--openai-key"), ownKey}};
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
        qWarning() << "messages:" << messages();
        screenshot(QStringLiteral("failed-") + QString::fromLatin1(QTest::currentTestFunction()));
    }
}

bool TestE2e::startProgram()
{
    if (m_norvo && !m_norvo->closeWindow())
        qWarning() << "norvo did not end cleanly:" << m_norvo->errorText();
    m_norvo = std::make_unique<NorvoProcess>(QStringLiteral(NORVO_PROGRAM_PATH),
                                             m_home.filePath(QStringLiteral("config")),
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
    return m_norvo->waitShown(named(field), 5000)
        && m_norvo->ok({{"cmd", "set"}, {"name", field}, {"property", "text"}, {"value", ""}})
        && m_norvo->click(named(field)) && m_norvo->type(text);
}

void TestE2e::screenshot(const QString &name)
{
    const QString path = QDir(m_artifacts).filePath(name + QStringLiteral(".png"));
    QVERIFY2(!m_norvo->grab(path).isEmpty(), qPrintable(path));
}

bool TestE2e::openChat()
{
    return m_norvo->waitShown(showing(chatName, true)) && m_norvo->click(showing(chatName, true))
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

// Types a question into the open chat and sends it with Return; true once the question and a
// finished reply are shown.
bool TestE2e::ask(const QString &question)
{
    const qsizetype before = messages().size();
    if (!m_norvo->click(named(QStringLiteral("input"))) || !m_norvo->type(question)
        || !m_norvo->key(QStringLiteral("Return")))
        return false;
    return NorvoProcess::waitUntil([&] { return messages().size() >= before + 2; }, 20000) && waitForIdleChat()
        && messages().at(before) == question && !messages().constLast().isEmpty();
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
    QVERIFY(NorvoProcess::waitUntil([&] { return !m_norvo->isShown(named(QStringLiteral("loginDialogContent"))); }));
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
    QVERIFY(m_norvo->waitShown(showing(promptTitle, true)));
    QVERIFY(m_norvo->click(showing(promptTitle, true)));
    QVERIFY(m_norvo->waitShown(showing(QStringLiteral("Create"))));
    QVERIFY(m_norvo->isShown(showing(promptTitle, true)));
    screenshot(QStringLiteral("03-new-chat-sheet"));
    QVERIFY(m_norvo->click(showing(QStringLiteral("Create"))));

    // The new chat is listed with the prompt's description as its short message.
    QVERIFY(m_norvo->waitShown(showing(chatName, true)));
    QVERIFY(m_norvo->waitShown(showing(QStringLiteral("Plans journeys"), true)));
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
        if (shown.size() >= 2 && shown.at(shown.size() - 2) == firstQuestion && shown.last().size() > seen) {
            seen = shown.last().size();
            ++grew;
        }
        return grew >= 3;
    }));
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
    QCOMPARE(shown.at(shown.size() - 2), firstQuestion);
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
    QVERIFY(ask(secondQuestion));
    screenshot(QStringLiteral("05-single-reply"));
    QVERIFY(m_service.resetControls());
}

void TestE2e::ownKeyChatsThroughOpenAi()
{
    // Bind the key on the personal page: it is checked, stored with the service and shown masked.
    QVERIFY(m_norvo->click(named(QStringLiteral("tab2"))));
    QVERIFY(m_norvo->click(named(QStringLiteral("addAppKeyRow"))));
    QVERIFY(fill(QStringLiteral("keyField"), ownKey));
    QVERIFY(m_norvo->click(named(QStringLiteral("addKeyButton"))));
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("appKeyRow"))));
    QVERIFY(!m_norvo->isShown(showing(ownKey, true)));

    // Switch the token source to the own key, then ask: the question goes to the OpenAI path.
    QVERIFY(m_norvo->click(named(QStringLiteral("appKeyRow"))));
    QVERIFY(m_service.waitForOutput("/norvo/changeTokenUseType 200"));
    QVERIFY(NorvoProcess::waitUntil([&] { return !m_norvo->isShown(named(QStringLiteral("loadingDialog"))); }));
    screenshot(QStringLiteral("06-own-key-bound"));
    QVERIFY(m_norvo->click(named(QStringLiteral("tab0"))));
    QVERIFY(openChat());
    QVERIFY(ask(ownKeyQuestion));
    QVERIFY(m_service.waitForOutput("POST /v1/chat/completions 200"));
    screenshot(QStringLiteral("06-own-key-reply"));

    // Back to the service's tokens for the journeys that follow.
    QVERIFY(m_norvo->click(named(QStringLiteral("tab2"))));
    QVERIFY(m_norvo->click(named(QStringLiteral("serviceTokenRow"))));
    QVERIFY(m_service.waitForOutput("/norvo/changeTokenUseType 200", 2));
    QVERIFY(m_norvo->click(named(QStringLiteral("tab0"))));
}

void TestE2e::editPromptFromChatSettings()
{
    // The chat's settings popup leads to its prompt; a new title shows in the chat's header.
    QVERIFY(openChat());
    QVERIFY(m_norvo->click(named(QStringLiteral("titleArea"))));
    QVERIFY(m_norvo->click(named(QStringLiteral("settingsPromptRow"))));
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("promptTitleField"))));
    QVERIFY(fill(QStringLiteral("promptTitleField"), editedPromptTitle));
    screenshot(QStringLiteral("07-prompt-editor"));
    QVERIFY(m_norvo->click(named(QStringLiteral("commitButton"))));
    QVERIFY(m_norvo->waitShown(showing(QStringLiteral("Prompt : ") + editedPromptTitle)));
    screenshot(QStringLiteral("07-prompt-edited"));
}

void TestE2e::signInFromLoginScreen()
{
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("emailField"))));
    QVERIFY(fill(QStringLiteral("emailField"), email));
    QVERIFY(m_norvo->click(named(QStringLiteral("continueButton"))));
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("signInButton"))));
    QVERIFY(fill(QStringLiteral("passwordField"), password));
    QVERIFY(m_norvo->click(named(QStringLiteral("signInButton"))));
    QVERIFY(NorvoProcess::waitUntil([&] { return !m_norvo->isShown(named(QStringLiteral("loginDialogContent"))); }));
}

void TestE2e::signOutAndInKeepsChats()
{
    const QStringList stored = messages();
    QVERIFY(stored.size() >= 5);
    // Sign out from the personal page, confirming the question.
    QVERIFY(m_norvo->click(named(QStringLiteral("tab2"))));
    QVERIFY(m_norvo->click(named(QStringLiteral("signOutRow"))));
    QVERIFY(m_norvo->click(named(QStringLiteral("alertConfirm"))));
    QVERIFY(NorvoProcess::waitUntil([&] { return !m_norvo->isShown(named(QStringLiteral("signOutRow"))); }));
    screenshot(QStringLiteral("08-signed-out"));

    // Signed out, the chat list is empty; adding a chat asks for the account first.
    QVERIFY(m_norvo->click(named(QStringLiteral("tab0"))));
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("emptyView"))));
    QVERIFY(m_norvo->click(named(QStringLiteral("addButton"))));
    signInFromLoginScreen();

    // Signed in again: the chat and every message are still there.
    QVERIFY(openChat());
    QVERIFY(NorvoProcess::waitUntil([&] { return messages() == stored; }));
    screenshot(QStringLiteral("08-signed-in-again"));
}

void TestE2e::restartKeepsEverything()
{
    QVERIFY(openChat());
    const QStringList before = messages();
    QVERIFY(startProgram());
    QVERIFY(m_norvo->waitShown(named(QStringLiteral("listPane")), 15000));
    QVERIFY(openChat());
    QVERIFY(m_norvo->isShown(showing(QStringLiteral("Prompt : ") + editedPromptTitle)));
    QVERIFY(NorvoProcess::waitUntil([&] { return messages() == before; }));
    screenshot(QStringLiteral("09-after-restart"));
    QVERIFY(m_norvo->closeWindow());
}

QTEST_MAIN(TestE2e)
#include "tst_e2e.moc"
