/*
 * Start-up rules are checked against Platform overrides for locale, operating system, window size
 * and brightness. Covered are language-code resolution, the desktop-style choice, the own-key
 * rule, sign-in and sign-out through LoginManager, theme events, window preparation and the
 * analytics switch. initTestCase points CacheManager at a temporary preferences file before any
 * slot runs, and cleanup clears the Platform overrides after each slot so one row's operating
 * system or size cannot leak into the next. LoginManager is one shared instance, so slots that
 * depend on its state set or clear it first.
 */
#include "core/Analytics.h"
#include "core/CacheManager.h"
#include "core/LanguageCode.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "startup/MyAppState.h"
#include "startup/WindowSetup.h"

#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <limits>

// Lets a data column hold an optional locale, so the "no locale" row (no value) stays distinct
// from the "empty locale" row (an empty string).
Q_DECLARE_METATYPE(std::optional<QString>)

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        CacheManager::instance().initCache(m_home.filePath("preferences.ini"));
    }

    void cleanup() { Platform::instance().resetOverrides(); }

    void languageCode_data()
    {
        QTest::addColumn<std::optional<QString>>("locale");
        QTest::addColumn<QString>("code");
        QTest::newRow("old Hebrew subtag") << std::optional<QString>("iw") << "he";
        QTest::newRow("old Indonesian subtag with region") << std::optional<QString>("in_ID") << "id";
        QTest::newRow("French stays French") << std::optional<QString>("fr") << "fr";
        QTest::newRow("region and script are dropped") << std::optional<QString>("zh-Hans-CN") << "zh";
        QTest::newRow("English with region") << std::optional<QString>("en_US") << "en";
        QTest::newRow("upper-case subtag") << std::optional<QString>("EN") << "en";
        QTest::newRow("encoding is dropped") << std::optional<QString>("de_DE.UTF-8") << "de";
        QTest::newRow("encoding right after the language") << std::optional<QString>("pt.UTF-8") << "pt";
        QTest::newRow("modifier is dropped") << std::optional<QString>("sr@latin") << "sr";
        // A missing locale and an empty one both fall back to "zh".
        QTest::newRow("no locale") << std::optional<QString>() << "zh";
        QTest::newRow("empty locale") << std::optional<QString>("") << "zh";
    }

    void languageCode()
    {
        QFETCH(std::optional<QString>, locale);
        QFETCH(QString, code);
        Platform::instance().overridePreferredLocale(locale);
        // Resolves from the overridden locale; the result is read back through
        // LanguageCode::current.
        MyAppState::resolveLanguageCode();
        QCOMPARE(LanguageCode::current(), code);
    }

    void useDesktopStyle_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("desktopStyle");
        // On phone systems the shortest side decides: 600 by 900 has shortest side 600 and stays
        // phone style, while 1000 by 601 has 601 and gets desktop style.
        QTest::newRow("phone, shortest side 600") << "android" << QSizeF(600, 900) << false;
        QTest::newRow("tablet, shortest side 601") << "android" << QSizeF(1000, 601) << true;
        QTest::newRow("iPhone") << "ios" << QSizeF(390, 844) << false;
        // A window with no size or a non-number size counts as a phone.
        QTest::newRow("phone, no window yet") << "android" << QSizeF() << false;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("phone, size not a number") << "android" << QSizeF(nan, nan) << false;
        // Desktop systems get the desktop style whatever the window size.
        QTest::newRow("Windows, tiny window") << "windows" << QSizeF(300, 200) << true;
        QTest::newRow("Linux, tiny window") << "linux" << QSizeF(300, 200) << true;
        QTest::newRow("macOS") << "macos" << QSizeF(800, 500) << true;
    }

    void useDesktopStyle()
    {
        QFETCH(QString, os);
        QFETCH(QSizeF, window);
        QFETCH(bool, desktopStyle);
        Platform::instance().overrideOperatingSystem(os);
        Platform::instance().overrideWindowSize(window);
        QCOMPARE(::useDesktopStyle(), desktopStyle);
    }

    void useDesktopStyleIsEvaluatedAtEveryCall()
    {
        Platform::instance().overrideOperatingSystem("android");
        Platform::instance().overrideWindowSize(QSizeF(400, 800));
        // No cached result: changing only the window size between calls flips the answer.
        QVERIFY(!::useDesktopStyle());
        Platform::instance().overrideWindowSize(QSizeF(800, 1200));
        QVERIFY(::useDesktopStyle());
    }

    void ownKeyRule_data()
    {
        QTest::addColumn<bool>("hasUserInfo");
        QTest::addColumn<QString>("tokenUseType");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("usedKey");
        // The key is used only when user information exists, the source is exactly "2" and the key
        // is not empty.
        QTest::newRow("no user information") << false << "2" << "sk-own" << "";
        QTest::newRow("own key source with key") << true << "2" << "sk-own" << "sk-own";
        QTest::newRow("own key source without key") << true << "2" << "" << "";
        QTest::newRow("service tokens with key set") << true << "1" << "sk-own" << "";
        QTest::newRow("no token source") << true << "" << "sk-own" << "";
        // A leading space makes the source not match, so the source is not trimmed before the
        // comparison.
        QTest::newRow("source not exactly 2") << true << " 2" << "sk-own" << "";
    }

    void ownKeyRule()
    {
        QFETCH(bool, hasUserInfo);
        QFETCH(QString, tokenUseType);
        QFETCH(QString, key);
        QFETCH(QString, usedKey);
        // Clearing first stops a user saved by an earlier row from affecting this row.
        LoginManager::instance().clear();
        if (hasUserInfo)
            LoginManager::instance().saveUser(UserInfoModel{.userBindAppKey = key, .tokenUseType = tokenUseType});
        QCOMPARE(LoginManager::instance().getUsedChatGptKey(), usedKey);
    }

    void signInKeepsIdAndTokenAlike()
    {
        LoginManager &login = LoginManager::instance();
        login.saveUserId("0f6a9c1e-uid");
        login.saveToken("0f6a9c1e-uid");
        QCOMPARE(login.getToken(), login.getUserId());
        QVERIFY(login.isUserLogin());
    }

    void signOutEmptiesTheSession()
    {
        LoginManager &login = LoginManager::instance();
        login.saveUserId("uid-1");
        login.saveToken("uid-1");
        CacheManager::instance().prefs()->setValue("theme_mode", "dark"); // another component's key
        login.saveUser(UserInfoModel{.userName = "Ada"});
        QObject listener;
        QList<bool> loginEvents;
        EventBusUtil::getInstance().on<LoginEvent>(
            &listener, [&](const LoginEvent &event) { loginEvents.append(event.loginStatus); });

        bool done = false;
        login.logOut([&] { done = true; });

        // QTRY waits through the event loop, because the callback and the event may arrive after
        // logOut returns.
        QTRY_VERIFY(done);
        QTRY_COMPARE(loginEvents, QList<bool>{false});
        QVERIFY(!login.isUserLogin());
        QCOMPARE(login.getToken(), QString());
        QVERIFY(!login.userInfo().has_value());
        // Sign-out also removes a key written by another component.
        QVERIFY(!CacheManager::instance().prefs()->contains("theme_mode"));
    }

    void brightnessChangePostsOneThemeEventPerChange()
    {
        Platform &platform = Platform::instance();
        // Starting from light makes the first switch to dark a real change.
        platform.setBrightness(Platform::Brightness::light);
        MyAppState state;
        QList<bool> themeEvents;
        EventBusUtil::getInstance().on<ThemeEvent>(&state, [&](const ThemeEvent &event) { themeEvents.append(event.isDark); });

        platform.setBrightness(Platform::Brightness::dark);
        // Setting the same brightness again posts nothing, so three calls give two events.
        platform.setBrightness(Platform::Brightness::dark);
        platform.setBrightness(Platform::Brightness::light);

        QTRY_COMPARE(themeEvents, (QList<bool>{true, false}));
    }

    void savedThemeFollowsThePlatformAtStart()
    {
        Platform::instance().setBrightness(Platform::Brightness::dark);
        // A freshly built state reads the platform's brightness at that moment.
        QVERIFY(MyAppState().savedThemeIsDark());
        Platform::instance().setBrightness(Platform::Brightness::light);
        QVERIFY(!MyAppState().savedThemeIsDark());
    }

    void windowIsRestoredSizedAndTitled_data()
    {
        QTest::addColumn<Qt::WindowState>("initialState");
        QTest::newRow("maximised") << Qt::WindowMaximized;
        QTest::newRow("full screen") << Qt::WindowFullScreen;
        QTest::newRow("normal, small") << Qt::WindowNoState;
    }

    void windowIsRestoredSizedAndTitled()
    {
        QFETCH(Qt::WindowState, initialState);
        QWindow window;
        window.resize(400, 300);
        window.setWindowState(initialState);
        // Whatever the starting state and size, the window ends up in a normal state at 1080 by
        // 720, with that size as its minimum, titled and shown.
        WindowSetup::prepareAndShow(window);
        QCOMPARE(window.windowStates(), Qt::WindowNoState);
        QCOMPARE(window.size(), QSize(1080, 720));
        QCOMPARE(window.minimumSize(), QSize(1080, 720));
        QCOMPARE(window.title(), QString("Norvo"));
        QVERIFY(window.isVisible());
    }

    // The root window starts hidden; the window set-up shows it on every platform, phones
    // included, where nothing else would.
    void rootWindowIsShownOnEveryPlatform_data()
    {
        QTest::addColumn<QString>("os");
        QTest::newRow("linux") << "linux";
        QTest::newRow("android") << "android";
        QTest::newRow("ios") << "ios";
    }
    void rootWindowIsShownOnEveryPlatform()
    {
        QFETCH(QString, os);
        Platform::instance().overrideOperatingSystem(os);
        QQmlApplicationEngine engine;
        // Set up before anything is loaded, so the root object created by loadData can be acted
        // on; it is declared hidden and QTRY waits until it is shown.
        WindowSetup::setupWindow(engine);
        engine.loadData("import QtQuick\nWindow { visible: false; width: 390; height: 844 }");
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
    }

    void analyticsOnlyOnPhones()
    {
        Platform::instance().overrideOperatingSystem("linux");
        // On a desktop system analytics is not started and the channel stays empty.
        QVERIFY(!Analytics::initialiseForPlatform());
        QCOMPARE(Analytics::configuration().channel, QString());
        Platform::instance().overrideOperatingSystem("android");
        QVERIFY(Analytics::initialiseForPlatform());
        QCOMPARE(Analytics::configuration().channel, QString("norvo"));
        // Only the length of the Android key is checked.
        QCOMPARE(Analytics::configuration().androidKey.size(), 24);
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
