// The sign-in screens' state classes against the development service: registration with the code
// the service printed, password sign-in, password reset, and the failure texts of every step.

#include "ServiceAccount.h"
#include "DevServiceProcess.h"

#include "core/CacheManager.h"
#include "core/KVMemoryCache.h"
#include "core/LoginManager.h"
#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "network/Api.h"
#include "pages/login/ChatEmailCodePageState.h"
#include "pages/login/ChatLoginPageState.h"
#include "pages/login/ChatLoginPassWordPageState.h"
#include "pages/login/ChatPassWordPageState.h"
#include "pages/login/ChatResetPassWordPageState.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QTcpServer>
#include <QtTest>

namespace {

XRouter &router() { return XRouter::router(); }
// Reads the last entry of the router's stack as the page on top; QList::last() needs a non-empty
// stack, which init() ensures by pushing "login" before every test.
QString topRoute() { return router().pages().last().name; }
QVariantMap topParams() { return router().pages().last().params; }

// A state class with the parameters of the route on top, as the view would give it.
template<typename State>
std::unique_ptr<State> openTop()
{
    // Built by hand where the app's view would create it, so a test can drive the state class of
    // whatever page the flow has just pushed.
    auto state = std::make_unique<State>();
    // The state sees the same parameters as the page on top, for example netEmail and, on the
    // forgotten-password path, isFromForget.
    state->setParams(topParams());
    // Gives the state the key of the page on top, as a dynamic property named routeKey.
    state->setProperty("routeKey", router().pages().last().key);
    return state;
}

} // namespace

class TestLoginFlow : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase() and shared by every test, so each test takes a fresh address
    // to avoid meeting accounts made by earlier ones.
    DevServiceProcess service { { QStringLiteral("--pace-ms"), QStringLiteral("0") } };
    int nextAddress = 0;
    // One entry per LoginEvent, holding its loginStatus in arrival order; cleared in init().
    QList<bool> loginEvents;

    QString newAddress()
    {
        return QStringLiteral("login.%1.%2@example.org").arg(QCoreApplication::applicationPid()).arg(++nextAddress);
    }

    // An account made directly through the service, for the flows that start from a known address.
    bool makeAccount(const QString &email, const QString &password)
    {
        // Treats an empty result from registerAccount as failure, so a test fails at its QVERIFY
        // rather than later in the flow.
        return !registerAccount(service, email, password, QStringLiteral("Known")).isEmpty();
    }

    void openLogin()
    {
        // Clears the stack first, so every test starts with "login" on top and none of an earlier
        // test's pages.
        router().resetForTesting();
        router().push(QStringLiteral("login"));
    }

    void verifySignedIn(const QString &email)
    {
        // The 30 s limit covers several round trips to the development service.
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("home"), 30000);
        QCOMPARE(router().depth(), 1); // the whole stack was replaced
        const QString id = LoginManager::instance().getUserId();
        QVERIFY(!id.isEmpty());
        // The stored token is expected to equal the user id.
        QCOMPARE(LoginManager::instance().getToken(), id);
        QVERIFY(LoginManager::instance().userInfo().has_value());
        QCOMPARE(LoginManager::instance().userInfo()->netEmail, email);
        // Exactly one event with status true; a second event, or a false one, fails the test.
        QTRY_COMPARE(loginEvents, QList<bool>({ true }));
        QVERIFY(!XLoading::isShowing());
    }

private slots:
    void initTestCase()
    {
        // The service must be running before any test, and its error text says why a start failed.
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        // Set again in init(), because the unreachable-service test points this variable at a
        // closed port.
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        // legalLinksPointAtTheHostedPages compares its URLs against this base.
        qputenv("NORVO_PAGES_URL", "http://127.0.0.1:9/pages/");
        CacheManager::instance().initCache();
        QVERIFY(NorvoLocalManager::loadLocalValues());
        // English texts, so the literal toast strings the tests compare against match.
        NorvoLocalManager::of().setLanguageCode(QStringLiteral("en"));
        // With this test object as the context, the handler lives as long as the object does and
        // collects events for every test.
        EventBusUtil::getInstance().on<LoginEvent>(this, [this](const LoginEvent &e) { loginEvents.append(e.loginStatus); });
    }

    void init()
    {
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        // Clearing the id, token and user info lets the tests check getUserId().isEmpty() for a
        // failed step and a fresh value after a sign-in.
        LoginManager::instance().saveUserId({});
        LoginManager::instance().saveToken({});
        LoginManager::instance().clear();
        loginEvents.clear();
        // A test that failed midway may have left the loading indicator showing, and later tests
        // check that it is hidden.
        XLoading::hide();
        openLogin();
    }

    void newAddressRegistersWithTheMailedCode()
    {
        const QString email = newAddress();
        ChatLoginPageState login;
        // An address the service doesn't know leads to the code page for registration, which
        // carries netEmail but no isFromForget.
        login.checkEmail(email);
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("emailCode"), 30000);
        QCOMPARE(topParams().value("netEmail").toString(), email);
        QVERIFY(!topParams().contains("isFromForget"));

        const QString code = service.waitForCode(email);
        // The service sends four-character codes; the wrong-code test depends on that length.
        QCOMPARE(code.size(), 4);
        auto codePage = openTop<ChatEmailCodePageState>();
        QVERIFY(!codePage->isFromForget());
        codePage->checkEmailCode(code);
        // A registration code leads to the name and password page, not to the reset page.
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("registerPasswordName"), 30000);

        auto registration = openTop<ChatPassWordPageState>();
        // Both password fields are the same string, spaces at the ends included, so the match
        // check passes and the password is sent as typed.
        registration->goRegister(QStringLiteral("New user"), QStringLiteral(" pass wörd "), QStringLiteral(" pass wörd "));
        verifySignedIn(email);
        QCOMPARE(LoginManager::instance().userInfo()->userName, QStringLiteral("New user"));
    }

    void knownAddressSignsInWithItsPassword()
    {
        const QString email = newAddress();
        QVERIFY(makeAccount(email, QStringLiteral("secret-1")));
        ChatLoginPageState login;
        login.checkEmail(email);
        // A known address goes straight to the password page instead of the code page.
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("loginPasswordName"), 30000);
        QCOMPARE(topParams().value("netEmail").toString(), email);

        auto password = openTop<ChatLoginPassWordPageState>();
        password->submitFromKeyboard(QStringLiteral("secret-1"));
        verifySignedIn(email);
    }

    void forgottenPasswordIsResetWithACode()
    {
        const QString email = newAddress();
        QVERIFY(makeAccount(email, QStringLiteral("old-password")));
        // Starts on the password page directly, since makeAccount already made the address known.
        router().push(QStringLiteral("loginPasswordName"), { { "netEmail", email } });
        auto password = openTop<ChatLoginPassWordPageState>();
        password->forgetPassword();
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("emailCode"), 30000);
        // The forgotten-password path marks the code page with isFromForget set to the string "1".
        QCOMPARE(topParams().value("isFromForget").toString(), "1");

        auto codePage = openTop<ChatEmailCodePageState>();
        QVERIFY(codePage->isFromForget());
        codePage->checkEmailCode(service.waitForCode(email));
        // With the flag set, a right code leads to the reset page, and the flag is carried over to
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("resetPasswordName"), 30000);
        QCOMPARE(topParams().value("isFromForget").toString(), "1");

        auto reset = openTop<ChatResetPassWordPageState>();
        reset->goChange(QStringLiteral("new-password"), QStringLiteral("new-password"));
        verifySignedIn(email);

        // The new password now signs in; the old one no longer does.
        const auto oldOne = await<BaseModel>([&](auto done) { Api::userLogin({}, {}, email, QStringLiteral("old-password"), done); });
        // Checks the service directly: a null model or any respCode other than "1" counts as
        // refused.
        QVERIFY(oldOne && oldOne->respCode != "1");
        const auto newOne = await<BaseModel>([&](auto done) { Api::userLogin({}, {}, email, QStringLiteral("new-password"), done); });
        QVERIFY(newOne && newOne->respCode == "1");
    }

    void resendingARegistrationCodeStartsTheCountdownOnce()
    {
        const QString email = newAddress();
        // No isFromForget, so re-sending asks for a registration code.
        router().push(QStringLiteral("emailCode"), { { "netEmail", email } });
        auto codePage = openTop<ChatEmailCodePageState>();
        int starts = 0;
        // Tied to codePage, so the handler stops when the page state is destroyed at the end of
        // the test.
        EventBusUtil::getInstance().on<TimeStartEvent>(codePage.get(), [&](const TimeStartEvent &) { ++starts; });
        codePage->reGetCode();
        // The loading indicator appears before the call returns, while the request is still in
        // flight.
        QVERIFY(XLoading::isShowing());
        QTRY_COMPARE_WITH_TIMEOUT(starts, 1, 10000);
        QVERIFY(!XLoading::isShowing());
        QCOMPARE(service.waitForCode(email).size(), 4); // a new code went out

        // A known address answers "1" to the check: no code, no countdown.
        const QString known = newAddress();
        QVERIFY(makeAccount(known, QStringLiteral("pw")));
        // The same page is reused with a known address, and the count of TimeStartEvents carries
        // on from 1.
        codePage->setParams({ { "netEmail", known } });
        QSignalSpy loading(&XLoading::instance(), &XLoading::shownChanged);
        codePage->reGetCode();
        // Two changes of the shown state: shown for the request, then hidden after the answer.
        QTRY_COMPARE_WITH_TIMEOUT(loading.count(), 2, 10000);
        // Lets any late TimeStartEvent be delivered before checking that none came.
        QCoreApplication::processEvents();
        QCOMPARE(starts, 1);
    }

    // A refusal shows the service's own message and the screen stays where it is.
    void refusalsShowTheServiceMessageAndStay()
    {
        const QString email = newAddress();
        QVERIFY(makeAccount(email, QStringLiteral("right")));
        router().push(QStringLiteral("loginPasswordName"), { { "netEmail", email } });
        auto password = openTop<ChatLoginPassWordPageState>();
        QSignalSpy toasts(&ToastUtil::instance(), &ToastUtil::changed);
        password->submitFromButton(QStringLiteral("wrong"));
        // The text comes from the service's answer, not from the catalogue.
        QTRY_COMPARE_WITH_TIMEOUT(ToastUtil::instance().text(), QStringLiteral("Wrong e-mail address or password."), 10000);
        QCOMPARE(topRoute(), QStringLiteral("loginPasswordName"));
        QVERIFY(LoginManager::instance().getUserId().isEmpty());

        // A wrong code for a fresh address.
        const QString fresh = newAddress();
        ChatLoginPageState login;
        login.checkEmail(fresh);
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("emailCode"), 30000);
        QString wrong = service.waitForCode(fresh);
        for (QChar &c : wrong)
            c = QChar('0' + (c.digitValue() + 1) % 10);
        auto codePage = openTop<ChatEmailCodePageState>();
        codePage->checkEmailCode(wrong);
        QTRY_COMPARE_WITH_TIMEOUT(ToastUtil::instance().text(), QStringLiteral("The code is wrong."), 10000);
        QCOMPARE(topRoute(), QStringLiteral("emailCode"));
        // After a refusal the loading indicator must be hidden, not just the toast shown.
        QVERIFY(!XLoading::isShowing());
    }

    // An unreachable service: each step shows its own failure text and stays.
    void unreachableServiceShowsTheStepsFailureText_data()
    {
        // The step selects which state and call to drive; textKey names the catalogue text
        // expected in the toast.
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("textKey");
        QTest::newRow("address check") << "checkEmail" << "loginFailedTips";
        QTest::newRow("password sign-in") << "login" << "loginFailedTips";
        QTest::newRow("forgotten password") << "forget" << "emailCodeSendFailedTips";
        QTest::newRow("code check") << "code" << "emailCodeFailedTips";
        QTest::newRow("code re-send") << "resend" << "emailCodeSendFailedTips";
        QTest::newRow("registration") << "register" << "registerPassFailed";
        QTest::newRow("password reset") << "reset" << "resetPassWordErrTips";
    }
    void unreachableServiceShowsTheStepsFailureText()
    {
        QFETCH(QString, step);
        QFETCH(QString, textKey);
        QTcpServer closed;
        // Listening and then closing takes a local port that nothing listens on, so each request
        // fails with a refused connection instead of waiting for a timeout.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        qputenv("NORVO_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1/norvo/").arg(port).toUtf8());

        const QVariantMap params { { "netEmail", "someone@example.org" } };
        // Puts a placeholder in the toast, so the wait below can only pass on a text set by this
        // step and not on one left from an earlier row.
        ToastUtil::show(QStringLiteral("-"));
        // Declared outside the branches so the state outlives the wait for its failed request.
        std::unique_ptr<LoginPageState> state;
        if (step == "checkEmail") {
            auto s = std::make_unique<ChatLoginPageState>();
            s->checkEmail(QStringLiteral("someone@example.org"));
            state = std::move(s);
        } else if (step == "login" || step == "forget") {
            auto s = std::make_unique<ChatLoginPassWordPageState>();
            s->setParams(params);
            step == "login" ? s->submitFromButton(QStringLiteral("pw")) : s->forgetPassword();
            state = std::move(s);
        } else if (step == "code" || step == "resend") {
            auto s = std::make_unique<ChatEmailCodePageState>();
            s->setParams(params);
            step == "code" ? s->checkEmailCode(QStringLiteral("1234")) : s->reGetCode();
            state = std::move(s);
        } else if (step == "register") {
            auto s = std::make_unique<ChatPassWordPageState>();
            s->setParams(params);
            s->goRegister(QStringLiteral("n"), QStringLiteral("p"), QStringLiteral("p"));
            state = std::move(s);
        } else {
            auto s = std::make_unique<ChatResetPassWordPageState>();
            s->setParams(params);
            s->goChange(QStringLiteral("p"), QStringLiteral("p"));
            state = std::move(s);
        }
        // The loading indicator being shown proves the step sent a request before it failed.
        QVERIFY(XLoading::isShowing());
        QTRY_COMPARE_WITH_TIMEOUT(ToastUtil::instance().text(), NorvoLocalManager::of().text(textKey), 15000);
        QVERIFY(!XLoading::isShowing());
        // These states were never pushed as pages, and a failure navigates nowhere, so "login"
        // from init() stays on top.
        QCOMPARE(topRoute(), QStringLiteral("login"));
        QVERIFY(LoginManager::instance().getUserId().isEmpty());
        QVERIFY(loginEvents.isEmpty());
    }

    // Field checks stop at the first failure, in order; nothing is trimmed.
    void registrationFieldChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("textKey");
        // The rows follow the order of the checks, name, password, repeat, then match; each row
        // fills in every field before the one that fails.
        QTest::newRow("no name") << "" << "" << "" << "registerPassNameNull";
        QTest::newRow("no password") << "n" << "" << "" << "registerPassPasswordNull";
        QTest::newRow("no repeat") << "n" << "p" << "" << "registerPassPasswordAgainNull";
        QTest::newRow("different") << "n" << "p1" << "p2" << "registerPassPasswordWrong";
        // "p" and "p " differ because nothing is trimmed.
        QTest::newRow("trailing space differs") << "n" << "p" << "p " << "registerPassPasswordWrong";
    }
    void registrationFieldChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(QString, textKey);
        ChatPassWordPageState registration;
        registration.setParams({ { "netEmail", "someone@example.org" } });
        registration.goRegister(name, password, again);
        // Compared without waiting: a field check sets the toast before goRegister returns.
        QCOMPARE(ToastUtil::instance().text(), NorvoLocalManager::of().text(textKey));
        QVERIFY(!XLoading::isShowing()); // nothing was sent

        ChatResetPassWordPageState reset;
        reset.setParams({ { "netEmail", "someone@example.org" }, { "isFromForget", "1" } });
        // The reset page has no name, so the "no name" row is skipped; the other rows expect the
        // same text from goChange as from goRegister.
        if (!name.isEmpty()) {
            reset.goChange(password, again);
            QCOMPARE(ToastUtil::instance().text(), NorvoLocalManager::of().text(textKey));
            QVERIFY(!XLoading::isShowing());
        }
    }

    void emptyInputsToastWithoutARequest()
    {
        ChatLoginPageState login;
        login.checkEmail({});
        QCOMPARE(ToastUtil::instance().text(), NorvoLocalManager::of().loginKeyNullTips());
        ChatLoginPassWordPageState password;
        password.setParams({ { "netEmail", "someone@example.org" } });
        // An empty password gives a different text from the button than from the keyboard, as the
        // next two checks show.
        password.submitFromButton({});
        QCOMPARE(ToastUtil::instance().text(), NorvoLocalManager::of().registerPassPasswordNull());
        password.submitFromKeyboard({});
        QCOMPARE(ToastUtil::instance().text(), NorvoLocalManager::of().loginKeyNullTips());
        QVERIFY(!XLoading::isShowing());
    }

    void registrationWithoutAnAddressClosesWithALiteralToast()
    {
        router().push(QStringLiteral("registerPasswordName"), {});
        auto registration = openTop<ChatPassWordPageState>();
        // With no netEmail, open() shows a fixed untranslated text instead of a catalogue entry,
        // then closes the page.
        registration->open();
        QCOMPARE(ToastUtil::instance().text(), QStringLiteral("出现一些小问题，请重试"));
        // Waited for, since closing the page may finish after open() returns.
        QTRY_COMPARE(topRoute(), QStringLiteral("login"));
    }

    void legalLinksPointAtTheHostedPages()
    {
        // Each link is the NORVO_PAGES_URL base set in initTestCase() plus a fixed path.
        QCOMPARE(ChatLoginPageState::privacyUrl(), QStringLiteral("http://127.0.0.1:9/pages/policy.txt/privacy-norvo.htm"));
        QCOMPARE(ChatLoginPageState::termsUrl(), QStringLiteral("http://127.0.0.1:9/pages/policy.txt/terms-norvo.htm"));
    }

    void configurationIsFetchedWhenNoneIsCached()
    {
        // init() doesn't clear KVMemoryCache, so this holds only while no earlier test has filled
        // it.
        QVERIFY(!KVMemoryCache::instance().get());
        ChatLoginPageState::fetchAppConfigIfMissing();
        // The fetch answers later, so the cache is polled for up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(KVMemoryCache::instance().get().has_value(), 10000);
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order, calling
// init() before each test.
QTEST_MAIN(TestLoginFlow)
#include "tst_login_flow.moc"
