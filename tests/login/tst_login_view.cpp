// The sign-in screens on screen, offscreen, against the development service: the real QML pages,
// driven by clicks and keys as a user would, in the desktop presentation (stacked dialogs over the
// window) and the phone one (full screens).

#include "ServiceAccount.h"
#include "DevServiceProcess.h"
#include "OffscreenQuickWindow.h"

#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "network/Api.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ShellSetup.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QtTest>
#include <memory>

namespace {

const QSize desktopSize(1080, 720);
const QSize phoneSize(390, 844);

XRouter &router() { return XRouter::router(); }
QString topRoute() { return router().pages().constLast().name; }

// The popups named `objectName`, in tree order. A popup is a QObject child of the item it is
// declared in, and the QObject parent of its own item, which sits in the window's overlay.
QList<QObject *> popups(QQuickItem *root, const QString &objectName)
{
    QList<QObject *> found;
    auto consider = [&](QObject *object) {
        if (object && object->inherits("QQuickPopup") && object->objectName() == objectName && !found.contains(object))
            found << object;
    };
    const QList<QQuickItem *> items = OffscreenQuickWindow::collect(root, "QQuickItem");
    for (QQuickItem *item : items) {
        const QObjectList children = item->children();
        for (QObject *child : children)
            consider(child);
        consider(item->parent());
    }
    return found;
}

QList<QObject *> openPopups(QQuickItem *root, const QString &objectName)
{
    QList<QObject *> open;
    const QList<QObject *> all = popups(root, objectName);
    for (QObject *popup : all) {
        if (popup->property("opened").toBool())
            open << popup;
    }
    return open;
}

// Runs a checking helper and stops the test function when it failed.
#define CHECKED(call)                                                                                  \
    do {                                                                                               \
        call;                                                                                          \
        if (QTest::currentTestFailed())                                                                \
            return;                                                                                    \
    } while (false)

} // namespace

class TestLoginView : public QObject {
    Q_OBJECT

private:
    DevServiceProcess service { { QStringLiteral("--pace-ms"), QStringLiteral("0") } };
    std::unique_ptr<OffscreenQuickWindow> view;
    int nextAddress = 0;

    QString newAddress()
    {
        return QStringLiteral("view.%1.%2@example.org").arg(QCoreApplication::applicationPid()).arg(++nextAddress);
    }

    bool makeAccount(const QString &email, const QString &password)
    {
        return !registerAccount(service, email, password, QStringLiteral("Known")).isEmpty();
    }

    bool desktop() const { return Platform::instance().useDesktopStyle(); }

    // The window in the given layout, with the sign-in screen opened over home.
    void openLogin(const QString &layout)
    {
        const bool asDesktop = layout == QLatin1String("desktop");
        const QSize size = asDesktop ? desktopSize : phoneSize;
        Platform::instance().overrideOperatingSystem(asDesktop ? QStringLiteral("linux") : QStringLiteral("android"));
        Platform::instance().overrideWindowSize(QSizeF(size));
        router().go(QStringLiteral("home"));
        router().push(QStringLiteral("login"));
        view = std::make_unique<OffscreenQuickWindow>(size);
        QVERIFY2(view->load(), qPrintable(view->errorText()));
    }

    // The topmost shown field of that name once it holds the keyboard focus (the desktop dialogs
    // open 200 ms after their screen, over the earlier ones).
    QQuickItem *focusedField(const QString &objectName)
    {
        QQuickItem *field = nullptr;
        const bool focused = QTest::qWaitFor(
            [&] {
                field = nullptr;
                const QList<QQuickItem *> named = OffscreenQuickWindow::findItems(view->contentItem(), objectName);
                for (QQuickItem *item : named) {
                    if (item->isVisible())
                        field = item;
                }
                return field && field->hasActiveFocus();
            },
            5000);
        return focused ? field : nullptr;
    }

    // Clicks a field and types into it.
    void typeInto(const QString &objectName, const QString &text)
    {
        QQuickItem *field = view->waitForItem(objectName);
        QVERIFY2(field, qPrintable(objectName));
        view->click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        view->type(text);
        QCOMPARE(field->property("text").toString(), text);
    }

    void clickItem(const QString &objectName)
    {
        QQuickItem *item = view->waitForItem(objectName);
        QVERIFY2(item, qPrintable(objectName));
        view->click(item);
    }

    void waitForRoute(const QString &route)
    {
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), route, 20000);
        QTRY_VERIFY(!XLoading::isShowing());
    }

    // Home on screen with the user signed in; every sign-in screen (and dialog) is gone.
    void verifyHomeSignedIn(const QString &email)
    {
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("home"), 20000);
        QCOMPARE(router().depth(), 1);
        QVERIFY(!LoginManager::instance().getUserId().isEmpty());
        QCOMPARE(LoginManager::instance().getToken(), LoginManager::instance().getUserId());
        QTRY_VERIFY(LoginManager::instance().userInfo().has_value());
        QCOMPARE(LoginManager::instance().userInfo()->netEmail, email);
        QQuickItem *stack = view->findItem(QStringLiteral("router"));
        QVERIFY(stack);
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        QTRY_VERIFY(popups(view->contentItem(), QStringLiteral("loginDialog")).isEmpty());
        QTRY_VERIFY(!view->findItem(QStringLiteral("emailField")));
        QTRY_VERIFY(!XLoading::isShowing());
    }

    // The toast shows `text` on screen, drawn above the sign-in dialogs.
    void verifyToast(const QString &text)
    {
        QTRY_COMPARE_WITH_TIMEOUT(ToastUtil::instance().text(), text, 15000);
        QQuickItem *plate = view->findItem(QStringLiteral("toastPlate"));
        QVERIFY(plate);
        QTRY_VERIFY(plate->isVisible());
        QTRY_VERIFY(view->isOnTop(plate));
    }

    static void addLayouts()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("desktop") << "desktop";
        QTest::newRow("phone") << "phone";
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        qputenv("NORVO_PAGES_URL", "http://127.0.0.1:9/pages/");
        CacheManager::instance().initCache();
        Platform::instance().overridePreferredLocale(QStringLiteral("en_US"));
    }

    void init()
    {
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        LoginManager::instance().saveUserId({});
        LoginManager::instance().saveToken({});
        LoginManager::instance().clear();
        ToastUtil::show(QStringLiteral("-"));
    }

    void cleanup()
    {
        view.reset();
        XLoading::hide();
        router().resetForTesting();
    }

    void newAddressRegistersAndLandsHomeSignedIn_data() { addLayouts(); }
    void newAddressRegistersAndLandsHomeSignedIn()
    {
        QFETCH(QString, layout);
        CHECKED(openLogin(layout));
        const QString email = newAddress();
        QVERIFY(focusedField("emailField")); // focused when the screen opens
        view->type(email);
        CHECKED(clickItem("continueButton"));
        CHECKED(waitForRoute("emailCode"));

        // The code the service mailed, typed into the code input that took the focus.
        QVERIFY(focusedField("codeField"));
        view->type(service.waitForCode(email));
        CHECKED(waitForRoute("registerPasswordName"));

        QQuickItem *name = focusedField("nameField");
        QVERIFY(name);
        view->type(QStringLiteral("Ada"));
        // Tab goes on to the password, Shift+Tab back to the name; neither is typed.
        QTest::keyClick(view->window(), Qt::Key_Tab);
        QVERIFY(focusedField("passwordField"));
        QTest::keyClick(view->window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(focusedField("nameField"));
        QCOMPARE(name->property("text").toString(), QStringLiteral("Ada"));
        CHECKED(typeInto("passwordField", QStringLiteral("p4ss word")));
        CHECKED(typeInto("passwordAgainField", QStringLiteral("p4ss word")));
        view->key(Qt::Key_Return); // the repeated password's done action registers
        CHECKED(verifyHomeSignedIn(email));
        QCOMPARE(LoginManager::instance().userInfo()->userName, QStringLiteral("Ada"));
    }

    void knownAddressSignsInWithItsPassword_data() { addLayouts(); }
    void knownAddressSignsInWithItsPassword()
    {
        QFETCH(QString, layout);
        const QString email = newAddress();
        QVERIFY(makeAccount(email, QStringLiteral("secret-1")));
        CHECKED(openLogin(layout));
        QVERIFY(focusedField("emailField"));
        view->type(email);
        view->key(Qt::Key_Return); // the keyboard's done action checks the address too
        CHECKED(waitForRoute("loginPasswordName"));

        QQuickItem *password = focusedField("passwordField");
        QVERIFY(password);
        view->type(QStringLiteral("secret-1"));
        QCOMPARE(password->property("displayText").toString(), QString(8, QChar(0x2022))); // masked
        CHECKED(clickItem("signInButton"));
        CHECKED(verifyHomeSignedIn(email));
    }

    // Escape closes the top sign-in dialog as its close control does: the next step goes back to
    // the address, and the address dialog back home.
    void escapeClosesTheTopSignInDialog()
    {
        const QString email = newAddress();
        QVERIFY(makeAccount(email, QStringLiteral("secret-1")));
        CHECKED(openLogin(QStringLiteral("desktop")));
        QVERIFY(focusedField("emailField"));
        view->type(email);
        view->key(Qt::Key_Return);
        CHECKED(waitForRoute("loginPasswordName"));
        QVERIFY(focusedField("passwordField"));
        QTRY_COMPARE(openPopups(view->contentItem(), QStringLiteral("loginDialog")).size(), 2);

        view->key(Qt::Key_Escape);
        CHECKED(waitForRoute("login"));
        QTRY_COMPARE(openPopups(view->contentItem(), QStringLiteral("loginDialog")).size(), 1);
        QVERIFY(focusedField("emailField"));
        view->key(Qt::Key_Escape);
        CHECKED(waitForRoute("home"));
        QTRY_VERIFY(popups(view->contentItem(), QStringLiteral("loginDialog")).isEmpty());
        QVERIFY(LoginManager::instance().getUserId().isEmpty());
    }

    void forgottenPasswordIsResetWithACode()
    {
        const QString email = newAddress();
        QVERIFY(makeAccount(email, QStringLiteral("old-password")));
        CHECKED(openLogin("desktop"));
        QVERIFY(focusedField("emailField"));
        view->type(email);
        CHECKED(clickItem("continueButton"));
        CHECKED(waitForRoute("loginPasswordName"));

        CHECKED(clickItem("forgetLink"));
        CHECKED(waitForRoute("emailCode"));
        QCOMPARE(router().pages().constLast().params.value("isFromForget").toString(), "1");
        QVERIFY(focusedField("codeField"));
        view->type(service.waitForCode(email));
        CHECKED(waitForRoute("resetPasswordName"));

        QVERIFY(focusedField("passwordField"));
        view->type(QStringLiteral("new-password"));
        CHECKED(typeInto("passwordAgainField", QStringLiteral("new-password")));
        CHECKED(clickItem("resetButton"));
        CHECKED(verifyHomeSignedIn(email));

        auto signedIn = await<BaseModel>([&](auto done) { Api::userLogin({}, {}, email, QStringLiteral("new-password"), done); });
        QVERIFY(signedIn && signedIn->respCode == "1");
    }

    // A refused password shows the service's message; the page and its input stay for a retry.
    void wrongPasswordKeepsTheInput()
    {
        const QString email = newAddress();
        QVERIFY(makeAccount(email, QStringLiteral("right")));
        CHECKED(openLogin("desktop"));
        QVERIFY(focusedField("emailField"));
        view->type(email);
        CHECKED(clickItem("continueButton"));
        CHECKED(waitForRoute("loginPasswordName"));
        QQuickItem *password = focusedField("passwordField");
        QVERIFY(password);
        view->type(QStringLiteral("wrong"));
        CHECKED(clickItem("signInButton"));
        CHECKED(verifyToast(QStringLiteral("Wrong e-mail address or password.")));
        QVERIFY(view->saveForLook(QStringLiteral("toast-above-sign-in")));
        QTRY_VERIFY(!XLoading::isShowing());
        QCOMPARE(topRoute(), QStringLiteral("loginPasswordName"));
        QCOMPARE(password->property("text").toString(), QStringLiteral("wrong"));
        QVERIFY(LoginManager::instance().getUserId().isEmpty());

        // The user corrects it in place and signs in.
        view->click(password);
        QTRY_VERIFY(password->hasActiveFocus());
        view->key(Qt::Key_End);
        for (int i = 0; i < 5; ++i)
            view->key(Qt::Key_Backspace);
        view->type(QStringLiteral("right"));
        view->key(Qt::Key_Return);
        CHECKED(verifyHomeSignedIn(email));
    }

    // A wrong code leaves the digits in place; deleting one and typing the right one goes on.
    void wrongCodeKeepsTheDigits_data() { addLayouts(); }
    void wrongCodeKeepsTheDigits()
    {
        QFETCH(QString, layout);
        CHECKED(openLogin(layout));
        const QString email = newAddress();
        QVERIFY(focusedField("emailField"));
        view->type(email);
        CHECKED(clickItem("continueButton"));
        CHECKED(waitForRoute("emailCode"));
        const QString code = service.waitForCode(email);
        QCOMPARE(code.size(), 4);
        QString wrong = code;
        wrong[3] = QChar('0' + (code[3].digitValue() + 1) % 10);

        QQuickItem *codeField = focusedField("codeField");
        QVERIFY(codeField);
        view->type(wrong);
        CHECKED(verifyToast(QStringLiteral("The code is wrong.")));
        QTRY_VERIFY(!XLoading::isShowing());
        QCOMPARE(topRoute(), QStringLiteral("emailCode"));
        QCOMPARE(codeField->property("text").toString(), wrong);

        // The code input still holds the focus: the user can correct the last digit at once.
        QTRY_VERIFY(codeField->hasActiveFocus());
        view->key(Qt::Key_Backspace);
        view->type(code.right(1));
        CHECKED(waitForRoute("registerPasswordName"));
    }

    // An unreachable service: the step's own failure text, and the address stays in its field.
    void unreachableServiceKeepsTheAddress_data() { addLayouts(); }
    void unreachableServiceKeepsTheAddress()
    {
        QFETCH(QString, layout);
        CHECKED(openLogin(layout));
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        qputenv("NORVO_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1/norvo/").arg(port).toUtf8());

        QQuickItem *field = focusedField("emailField");
        QVERIFY(field);
        view->type(QStringLiteral(" someone@example.org "));
        CHECKED(clickItem("continueButton"));
        CHECKED(verifyToast(NorvoLocalManager::of().loginFailedTips()));
        QTRY_VERIFY(!XLoading::isShowing());
        QCOMPARE(topRoute(), QStringLiteral("login"));
        QCOMPARE(field->property("text").toString(), QStringLiteral(" someone@example.org "));
        QVERIFY(field->isVisible());
    }

    void emptyAddressToastsWithoutARequest()
    {
        CHECKED(openLogin("phone"));
        QVERIFY(focusedField("emailField"));
        CHECKED(clickItem("continueButton"));
        CHECKED(verifyToast(NorvoLocalManager::of().loginKeyNullTips()));
        QVERIFY(!XLoading::isShowing());
        QCOMPARE(topRoute(), QStringLiteral("login"));
    }

    // The desktop presentation: a dialog 52 % of the window wide and 95 % of that high, that a
    // click outside leaves open; later screens stack their dialogs over it, and closing one closes
    // only its own screen.
    void desktopScreensAreStackedDialogs()
    {
        CHECKED(openLogin("desktop"));
        QVERIFY(desktop());
        QQuickItem *field = focusedField("emailField");
        QVERIFY(field);
        // A dialog counts as open once its entering transition is over.
        QTRY_COMPARE(openPopups(view->contentItem(), QStringLiteral("loginDialog")).size(), 1);
        const QList<QObject *> dialogs = openPopups(view->contentItem(), QStringLiteral("loginDialog"));
        QObject *signIn = dialogs.first();
        const qreal width = qRound(desktopSize.width() * 0.52);
        QCOMPARE(signIn->property("width").toReal(), width);
        QCOMPARE(signIn->property("height").toReal(), qreal(qRound(width * 0.95)));
        QCOMPARE(signIn->property("x").toReal(), qreal(qRound((desktopSize.width() - width) / 2)));
        QVERIFY(signIn->property("modal").toBool());
        // The field sits inside the dialog with side margins of 140.
        const QRectF fieldRect = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
        QCOMPARE(fieldRect.width(), signIn->property("width").toReal() - 2 * 140);

        // The screen beneath (home) shows through the transparent sign-in screen.
        QQuickItem *homeList = view->findItem("listPane");
        QVERIFY(homeList);
        QVERIFY(homeList->isVisible());

        // The sign-in dialog dims the window; a click outside it changes nothing.
        const QImage dimmed = view->window()->grabWindow();
        const QPoint outside(10, desktopSize.height() - 10);
        // A popup that closes says so at once (before its exit transition).
        QSignalSpy signInHides(signIn, SIGNAL(aboutToHide()));
        view->clickAt(outside);
        QCOMPARE(signInHides.count(), 0);
        QVERIFY(signIn->property("opened").toBool());

        // The code screen's dialog stacks over it with a transparent barrier: the window is not
        // dimmed twice.
        view->type(newAddress());
        CHECKED(clickItem("continueButton"));
        CHECKED(waitForRoute("emailCode"));
        QVERIFY(focusedField("codeField"));
        QTRY_COMPARE(openPopups(view->contentItem(), QStringLiteral("loginDialog")).size(), 2);
        QVERIFY(signIn->property("opened").toBool());
        QVERIFY(homeList->isVisible());
        const QImage stacked = view->window()->grabWindow();
        QCOMPARE(stacked.pixelColor(outside), dimmed.pixelColor(outside));
        QSignalSpy codeHides(openPopups(view->contentItem(), QStringLiteral("loginDialog")).constLast(), SIGNAL(aboutToHide()));
        view->clickAt(outside);
        QCOMPARE(codeHides.count() + signInHides.count(), 0);

        // The close control of the code screen closes that screen only.
        QQuickItem *back = view->waitForItem("backControl");
        QVERIFY(back);
        QCOMPARE(back->property("kind").toString(), QStringLiteral("close"));
        view->click(back);
        CHECKED(waitForRoute("login"));
        QTRY_COMPARE(openPopups(view->contentItem(), QStringLiteral("loginDialog")).size(), 1);
        QTRY_VERIFY(!view->findItem("codeField"));
        QVERIFY(signIn->property("opened").toBool());

        // Its own close text closes the sign-in screen and its dialog.
        CHECKED(clickItem("loginCloseBtn"));
        CHECKED(waitForRoute("home"));
        QTRY_VERIFY(popups(view->contentItem(), QStringLiteral("loginDialog")).isEmpty());
    }

    // The texts follow the first of the system's preferred languages that the catalogue has,
    // Chinese only when none of them is there.
    void preferredLanguagesPickTheFirstTheCatalogueHas_data()
    {
        QTest::addColumn<QStringList>("locales");
        QTest::addColumn<QString>("language");
        QTest::newRow("French, then English") << QStringList{"fr_FR", "en_US"} << "en";
        QTest::newRow("German, French, then Chinese") << QStringList{"de", "fr", "zh_CN", "en"} << "zh";
        QTest::newRow("none of them") << QStringList{"fr", "de"} << "zh";
    }
    void preferredLanguagesPickTheFirstTheCatalogueHas()
    {
        QFETCH(QStringList, locales);
        QFETCH(QString, language);
        Platform::instance().overridePreferredLocales(locales);
        QVERIFY(ShellSetup::loadTexts());
        CHECKED(openLogin("desktop"));
        QQuickItem *title = view->waitForItem(QStringLiteral("loginTitle"));
        QVERIFY(title);
        const QString expected = NorvoLocalManager::catalogue().value(language).value(QStringLiteral("loginTitle"));
        QVERIFY(!expected.isEmpty());
        QTRY_COMPARE(title->property("text").toString(), expected);
        QTRY_VERIFY(view->isOnTop(title)); // once the dialog has faded in

        Platform::instance().overridePreferredLocale(QStringLiteral("en_US"));
        QVERIFY(ShellSetup::loadTexts());
    }

    // On a window much wider than high the dialog keeps its width but not its 95 % height: it stays
    // inside the window, its close control can be reached, and the content scrolls inside it.
    void wideWindowKeepsTheDialogInside()
    {
        const QSize wide(2400, 800);
        Platform::instance().overrideOperatingSystem(QStringLiteral("linux"));
        Platform::instance().overrideWindowSize(QSizeF(wide));
        router().go(QStringLiteral("home"));
        router().push(QStringLiteral("login"));
        view = std::make_unique<OffscreenQuickWindow>(wide);
        QVERIFY2(view->load(), qPrintable(view->errorText()));
        QVERIFY(focusedField("emailField"));
        QTRY_COMPARE(openPopups(view->contentItem(), QStringLiteral("loginDialog")).size(), 1);
        QObject *dialog = openPopups(view->contentItem(), QStringLiteral("loginDialog")).constFirst();
        QCOMPARE(dialog->property("width").toReal(), qreal(qRound(wide.width() * 0.52)));
        QQuickItem *content = view->findItem(QStringLiteral("loginDialogContent"));
        QVERIFY(content);
        const QRectF inScene = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        QVERIFY2(inScene.top() >= 0 && inScene.bottom() <= wide.height(), qPrintable(QStringLiteral("%1..%2").arg(inScene.top()).arg(inScene.bottom())));
        QVERIFY(dialog->property("height").toReal() <= wide.height() - 2 * 24);

        // Everything the screen holds can be scrolled to; the close control is on top and works.
        QVERIFY(content->property("contentHeight").toReal() >= content->height());
        QQuickItem *close = view->waitForItem(QStringLiteral("loginCloseBtn"));
        QVERIFY(close);
        const QRectF closeRect = close->mapRectToScene(QRectF(0, 0, close->width(), close->height()));
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(wide)).contains(closeRect));
        QVERIFY(view->isOnTop(close));
        QVERIFY(view->saveForLook(QStringLiteral("sign-in-2400x800")));
        view->click(close);
        CHECKED(waitForRoute("home"));
        QTRY_VERIFY(popups(view->contentItem(), QStringLiteral("loginDialog")).isEmpty());
    }

    // The phone presentation: full screens with side margins of 20 and a back arrow.
    void phoneScreensFillTheWindow()
    {
        CHECKED(openLogin("phone"));
        QVERIFY(!desktop());
        QQuickItem *field = focusedField("emailField");
        QVERIFY(field);
        QVERIFY(openPopups(view->contentItem(), QStringLiteral("loginDialog")).isEmpty());
        const QRectF fieldRect = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
        QCOMPARE(fieldRect.left(), 20.0);
        QCOMPARE(fieldRect.width(), phoneSize.width() - 40.0);

        // A tap on the empty background removes the keyboard focus.
        view->clickAt(QPointF(phoneSize.width() / 2.0, fieldRect.top() - 30));
        QTRY_VERIFY(!field->hasActiveFocus());

        view->click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        view->type(newAddress());
        CHECKED(clickItem("continueButton"));
        CHECKED(waitForRoute("emailCode"));
        QQuickItem *back = view->waitForItem("backControl");
        QVERIFY(back);
        QCOMPARE(back->property("kind").toString(), QStringLiteral("back"));
        // The page stack ignores clicks while a screen is still entering.
        QQuickItem *stack = view->findItem("router");
        QVERIFY(stack);
        QTRY_VERIFY(!stack->property("busy").toBool());
        view->click(back);
        CHECKED(waitForRoute("login"));
        QTRY_VERIFY(!view->findItem("codeField"));
        QCOMPARE(field->property("text").toString().isEmpty(), false); // the address is still there
    }
};

QTEST_MAIN(TestLoginView)
#include "tst_login_view.moc"
