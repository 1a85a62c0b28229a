/*
 * Drives the app shell's shared singletons (router, route observer, text catalogue, theme host,
 * style helpers, loading flag, dialogs, toast and web page state) through their public calls and
 * checks what they return or emit. initTestCase points the cache at a preferences file inside a
 * temporary directory and loads the catalogue once, and cleanup then resets platform overrides,
 * the router stack, the loading flag and every open panel after each test. That reset is why each
 * test can assume a stack holding only the splash page and no popups. Many tests set the operating
 * system and window size through Platform overrides before pushing a route or opening a panel,
 * because the router and the dialogs read them when a page or panel is built. Data-driven tests
 * pair a _data method that fills named columns with a body that fetches one row at a time.
 */
#include "core/CacheManager.h"
#include "core/Platform.h"
#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "network/SessionNotifier.h"
#include "shell/AssetImageProvider.h"
#include "shell/Dialogs.h"
#include "shell/HomePageState.h"
#include "shell/MyApp.h"
#include "shell/NorvoLocalDelegate.h"
#include "shell/NorvoLocalManager.h"
#include "shell/NorvoTheme.h"
#include "shell/RouteObserver.h"
#include "shell/StyleUtil.h"
#include "shell/ThemeHost.h"
#include "shell/ThemePageState.h"
#include "shell/ToastUtil.h"
#include "shell/WebViewPageState.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<QString>)

using PageKind = XRouter::PageKind;

namespace {

// The catalogue keys every screen relies on, in both languages.
const QStringList requiredKeys = {
        "cancel",
        "clear",
        "clearMsg",
        "confirm",
        "limitation",
        "maxTokens",
        "maxTokensTips",
        "needContextTips",
        "netError",
        "netError2",
        "regenerate",
        "regenerateStop",
        "replyEmptyMessages",
        "save",
        "setting",
        "tips",
        "welcomeMessage",
        "chatListAddChatAdd",
        "chatListAddChatAddError",
        "chatListAddChatName",
        "chatListAddChatNamePlace",
        "chatListAddChatNamePlaceNull",
        "chatListAddChatPrompt",
        "chatListAddChatPromptListTitle",
        "chatListAddChatPromptNone",
        "chatListAddChatPromptTips",
        "chatListAddChatPromptTipsClick",
        "chatListAddChatTitle",
        "chatListDelete",
        "chatListDeleteAlertCancel",
        "chatListDeleteAlertContent",
        "chatListDeleteAlertOK",
        "chatListDeleteError",
        "chatListEmpty",
        "chatListEmptyBtn",
        "chatListSync",
        "chatListTitle",
        "promptDeleteErrorBecauseChatOne",
        "promptDeleteErrorBecauseChatThree",
        "promptDeleteErrorBecauseChatTwo",
        "promptsCom",
        "promptsDelete",
        "promptsDeleteAlertCancel",
        "promptsDeleteAlertContent",
        "promptsDeleteAlertOK",
        "promptsDeleteErr",
        "promptsEmpty",
        "promptsEmptyBtn",
        "promptsInstall",
        "promptsInstalled",
        "promptsInstallErr",
        "promptsSync",
        "promptsTitle",
        "promptsYours",
        "addPromptAdd",
        "addPromptAddError",
        "addPromptBtn",
        "addPromptBtnSave",
        "addPromptContent",
        "addPromptContentPlace",
        "addPromptContentPlaceNull",
        "addPromptDesc",
        "addPromptDescPlace",
        "addPromptDescPlaceNull",
        "addPromptEdit",
        "addPromptEditError",
        "addPromptLook",
        "addPromptTitle",
        "addPromptTitlePlace",
        "addPromptTitlePlaceNull",
        "emailCodeCheck",
        "emailCodeFailedTips",
        "emailCodeNoReceive",
        "emailCodeResent",
        "emailCodeSendFailedTips",
        "emailCodeTitle",
        "loginBottomAnd",
        "loginBottomOne",
        "loginCloseBtn",
        "loginContinue",
        "loginContinueApple",
        "loginEmailTips",
        "loginFailedTips",
        "loginKeyNullTips",
        "loginPassWordBtn",
        "loginPassWordDesc",
        "loginPassWordForget",
        "loginPassWordPlace",
        "loginPassWordTitle",
        "loginPlaceHold",
        "loginTipsOr",
        "loginTitle",
        "registerPassBtn",
        "registerPassDesc",
        "registerPassFailed",
        "registerPassNameNull",
        "registerPassNamePlace",
        "registerPassPasswordAgainNull",
        "registerPassPasswordAgainPlace",
        "registerPassPasswordNull",
        "registerPassPasswordPlace",
        "registerPassPasswordWrong",
        "registerPassTitle",
        "resetPassWordBtn",
        "resetPassWordDesc",
        "resetPassWordErrTips",
        "resetPassWordPassAgainPlace",
        "resetPassWordPassPlace",
        "resetPassWordTitle",
        "accountChargeName",
        "accountChargeNameBtn",
        "accountChargeNameErrTips",
        "accountChargeNamePlace",
        "accountDeleteAccount",
        "accountDeleteErrTips",
        "accountName",
        "accountTitle",
        "personalAbout",
        "personalAppKeyDelete",
        "personalBindAddKey",
        "personalBindAddKeyDesc",
        "personalCancellationCancel",
        "personalCancellationConfirm",
        "personalCancellationTitle",
        "personalDeleteAddKeyErr",
        "personalDeleteAlertCancel",
        "personalDeleteAlertContent",
        "personalDeleteAlertOK",
        "personalGeneral",
        "personalInUse",
        "personalLogOutCancel",
        "personalLogOutConfirm",
        "personalLogOutTitle",
        "personalNotUse",
        "personalRate",
        "personalSignOut",
        "personalTitle",
        "personalToken",
        "personalYou",
        "aboutLegal",
        "aboutSendFeedback",
        "aboutSendFeedbackMail",
        "aboutSocial",
        "aboutSocialQQ",
        "aboutSocialTel",
        "aboutTitle",
        "chargePrivacyPolicy",
        "chargeTerms",
        "addAppKeyAddErr",
        "addAppKeyAddNullErr",
        "addAppKeyBtn",
        "addAppKeyDesc",
        "addAppKeyPlace",
        "addAppKeyTitle",
        "personalChangeErr",
        "alertDefaultTitle",
        "webFailedTips",
        "webTitle",
};

// A screen's state that counts how often the screen above it closed.
struct RefreshingScreen : QObject {
    // How many times the observer has called back; tests compare it against the number of pops
    // they expect this screen to hear.
    int refreshes = 0;
    // Registers this object with the app's route observer for the page identified by routeKey,
    // which tests take from topRouteKey() right after pushing that page.
    void subscribeTo(int routeKey)
    {
        // The subscriber is this QObject itself, so unsubscribe(this) and destruction of the
        // object are what unsubscribedOrDestroyedScreensHearNothing uses to end the subscription.
        MyApp::routeObserver().subscribe(this, routeKey, [this] { ++refreshes; });
    }
};

} // namespace

// Each private slot runs as one test function; cleanup runs after each of them, and after each
// data row, so state from one case does not reach the next.
class ShellTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any test, so the cache and the full catalogue exist for every test that
    // follows.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Preferences written by the theme tests land in the temporary directory held by m_home
        // and vanish with it.
        CacheManager::instance().initCache(m_home.filePath("preferences.ini"));
        // The no-argument load reads the built-in catalogue; tolerantLookup later loads a partial
        // file and calls this again to restore the full one.
        QVERIFY(NorvoLocalManager::loadLocalValues());
    }

    void cleanup()
    {
        // Without this, an operating system or window size set by one row would decide page kinds
        // and panel layouts in the next.
        Platform::instance().resetOverrides();
        // After the reset the stack holds only the splash page, which firstLocationIsSplash checks
        // and which the route tests count depths from.
        XRouter::router().resetForTesting();
        XLoading::hide();
        // Closes panels from the top down until none remain, so a test that leaves an alert or
        // sheet open cannot change panel indices or counts in the next test.
        while (Dialogs::instance().count() > 0)
            Dialogs::instance().closeTop();
    }

    // Router

    void routeTableInOrder()
    {
        // Collects route names in the order XRouter::routes() yields them, while checking that
        // each path is the name with a leading slash.
        QStringList names;
        for (const XRouter::Route &route : XRouter::routes()) {
            names << route.name;
            QCOMPARE(route.path(), "/" + route.name);
        }
        // The expected list pins the exact order as well as the membership, so adding, removing or
        // reordering a route fails here.
        QCOMPARE(names, (QStringList{"md", "home", "splash", "chat", "addChangePromptsName", "chargeAppKeyName",
                                     "login", "personal", "web", "emailCode", "registerPasswordName",
                                     "loginPasswordName", "resetPasswordName", "changeName", "settingName"}));
    }

    // With nothing pushed, the location is /splash, the depth is 1 and that page is built with the
    // SplashPage class.
    void firstLocationIsSplash()
    {
        QCOMPARE(XRouter::router().location(), QString("/splash"));
        QCOMPARE(XRouter::router().depth(), 1);
        QCOMPARE(XRouter::router().pages().first().pageClass, QString("SplashPage"));
    }

    // Phone is 390 by 844 and tablet 800 by 1200, on either side of the 600 width mentioned in
    // pagesKeepTheKindTheyWereBuiltWith. Rows show that login fades only on an Android phone, iOS
    // phones get IosPage, an iOS tablet gets Plain, and home, own key and the prompt editor on iOS
    // are Plain whatever the platform.
    void pageKinds_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QString>("route");
        QTest::addColumn<PageKind>("kind");
        const QSizeF phone(390, 844);
        const QSizeF tablet(800, 1200);
        QTest::newRow("phone: login fades") << "android" << phone << "login" << PageKind::Standard;
        QTest::newRow("tablet: login is plain") << "android" << tablet << "login" << PageKind::Plain;
        QTest::newRow("desktop: login is plain") << "windows" << phone << "login" << PageKind::Plain;
        QTest::newRow("desktop: chat fades") << "windows" << phone << "chat" << PageKind::Standard;
        QTest::newRow("iOS phone: chat is an iOS page") << "ios" << phone << "chat" << PageKind::IosPage;
        QTest::newRow("iOS phone: login is an iOS page") << "ios" << phone << "login" << PageKind::IosPage;
        QTest::newRow("iOS tablet: no transition beats iOS") << "ios" << tablet << "login" << PageKind::Plain;
        QTest::newRow("iOS: prompt editor always plain") << "ios" << phone << "addChangePromptsName" << PageKind::Plain;
        QTest::newRow("home always plain") << "android" << phone << "home" << PageKind::Plain;
        QTest::newRow("own key always plain") << "linux" << phone << "chargeAppKeyName" << PageKind::Plain;
        QTest::newRow("web fades on Android") << "android" << phone << "web" << PageKind::Standard;
    }

    // Sets the row's platform and window size before pushing, because the kind is decided when the
    // page is built, then reads the kind of the page just pushed.
    void pageKinds()
    {
        QFETCH(QString, os);
        QFETCH(QSizeF, window);
        QFETCH(QString, route);
        QFETCH(PageKind, kind);
        Platform::instance().overrideOperatingSystem(os);
        Platform::instance().overrideWindowSize(window);
        QVERIFY(XRouter::router().push(route));
        QCOMPARE(XRouter::router().pages().last().kind, kind);
    }

    // The first push happens at width 400 and gives a Standard page; after the resize to 800 the
    // next push is Plain while the earlier page keeps Standard, so kinds are not recomputed on
    // resize. Index 0 is the splash page.
    void pagesKeepTheKindTheyWereBuiltWith()
    {
        Platform::instance().overrideOperatingSystem("android");
        Platform::instance().overrideWindowSize(QSizeF(400, 800));
        XRouter::router().push("settingName");
        Platform::instance().overrideWindowSize(QSizeF(800, 1000)); // resized across 600
        XRouter::router().push("changeName");
        QCOMPARE(XRouter::router().pages().at(1).kind, PageKind::Standard);
        QCOMPARE(XRouter::router().pages().at(2).kind, PageKind::Plain);
    }

    // Each go("home") builds the page again, so the class follows the window size at that moment:
    // 390 wide gives HomePage, 1000 wide gives DesktopHomePage.
    void homeFollowsTheStyleWhenBuilt()
    {
        Platform::instance().overrideOperatingSystem("android");
        Platform::instance().overrideWindowSize(QSizeF(390, 844));
        XRouter::router().go("home");
        QCOMPARE(XRouter::router().pages().last().pageClass, QString("HomePage"));
        Platform::instance().overrideWindowSize(QSizeF(1000, 700));
        XRouter::router().go("home");
        QCOMPARE(XRouter::router().pages().last().pageClass, QString("DesktopHomePage"));
    }

    // A bool, an int, a string and a null QVariant go in as params; the page receives QString
    // values, with true as "1" and 42 as "42".
    void paramsTravelAsStrings()
    {
        XRouter::router().push("addChangePromptsName",
                               {{"isAdd", true}, {"promptsId", 42}, {"promptTitle", "Poet"}, {"other", QVariant()}});
        const QVariantMap params = XRouter::router().pages().last().params;
        QCOMPARE(params.value("isAdd").typeId(), QMetaType::QString);
        QCOMPARE(params.value("isAdd").toString(), QString("1"));
        QCOMPARE(params.value("promptsId").toString(), QString("42"));
        QCOMPARE(params.value("promptTitle").toString(), QString("Poet"));
        // Query keys come out in case-sensitive sorted order, so promptTitle comes before
        // promptsId because 'T' sorts before 's'; the null value shows as a bare key with no
        // equals sign.
        QCOMPARE(XRouter::router().location(), QString("/addChangePromptsName?isAdd=1&other&promptTitle=Poet&promptsId=42"));
    }

    // Depth counts the splash page: splash, login, emailCode and registerPasswordName give 4; go
    // then leaves a single home page, and pop on that one page returns false.
    void pushGoPop()
    {
        XRouter &router = XRouter::router();
        QVERIFY(!router.push("nowhere"));
        router.push("login");
        router.push("emailCode", {{"netEmail", "a@b.c"}});
        router.push("registerPasswordName", {{"netEmail", "a@b.c"}});
        QCOMPARE(router.depth(), 4);
        router.go("home"); // signing in leaves no sign-in screens behind
        QCOMPARE(router.depth(), 1);
        QCOMPARE(router.location(), QString("/home"));
        QVERIFY(!router.pop());
        router.push("chat", {{"uuid", "u1"}, {"chatName", "A"}});
        // Home plus two identical chat pages gives depth 3.
        router.push("chat", {{"uuid", "u1"}, {"chatName", "A"}}); // not deduplicated
        QCOMPARE(router.depth(), 3);
        QVariant result;
        // The callback receives whatever value the page is popped with; after the pop the stack is
        // back to home and the two chats.
        router.push("addChangePromptsName", {}, [&](const QVariant &value) { result = value; });
        QVERIFY(router.pop(QString("saved")));
        QCOMPARE(result.toString(), QString("saved"));
        QCOMPARE(router.depth(), 3);
    }

    // Stack is splash, personal, settingName; popRoute with personal's key fails because that page
    // is not on top, and nothing is removed.
    void popRouteClosesOnlyTheTopPage()
    {
        XRouter &router = XRouter::router();
        router.push("personal");
        const int personal = router.topRouteKey();
        router.push("settingName");
        QVERIFY(!router.popRoute(personal));
        QCOMPARE(router.depth(), 3);
        QVERIFY(router.popRoute(router.topRouteKey()));
        QCOMPARE(router.topRouteKey(), personal);
    }

    // Pushes every route in turn on one growing stack, and for each checks the view entry the
    // views load: the source under qrc:/Norvo/ named after the page class, that the file exists in
    // the resources, and that exactly params and routeKey are passed as properties.
    void everyRouteHasItsOwnView()
    {
        // Each route shows its own page; there is no stand-in that would name a class on screen.
        for (const XRouter::Route &route : XRouter::routes()) {
            XRouter::router().push(route.name);
            const QVariantMap page = XRouter::router().viewPages().last().toMap();
            const QUrl source = page.value("source").toUrl();
            QCOMPARE(source, QUrl("qrc:/Norvo/" + route.pageClass() + ".qml"));
            QVERIFY2(QFile::exists(":" + source.path()), qPrintable(source.toString()));
            QCOMPARE(page.value("properties").toMap().keys(), QStringList({"params", "routeKey"}));
        }
        // Every tab that the home page can show must also resolve to a file in the resources.
        for (int tab = 0; tab < HomePageState::tabCount; ++tab)
            QVERIFY(QFile::exists(":" + HomePageState::tabSourceFor(tab).path()));
    }

    // The loginRequired signal, emitted with home and a chat open, puts login on top and keeps the
    // chat below it, so the depth is 3 rather than a fresh stack.
    void sessionExpiryOpensSignIn()
    {
        XRouter &router = XRouter::router();
        router.go("home");
        router.push("chat", {{"uuid", "u"}, {"chatName", "n"}});
        emit SessionNotifier::instance().loginRequired();
        QCOMPARE(router.depth(), 3);
        QCOMPARE(router.location(), QString("/login"));
    }

    // Route observer

    void observerTellsTheScreenDirectlyBelow()
    {
        // Each screen subscribes with the route key of its own page, taken just after that page
        // becomes the top.
        XRouter &router = XRouter::router();
        router.go("home");
        RefreshingScreen chatList; // a tab of home
        chatList.subscribeTo(router.topRouteKey());
        router.push("chat", {{"uuid", "u"}, {"chatName", "n"}});
        RefreshingScreen chat;
        chat.subscribeTo(router.topRouteKey());
        router.push("addChangePromptsName", {{"promptsId", "p"}});

        router.pop(); // the editor closes: only the chat below it hears
        QCOMPARE(chat.refreshes, 1);
        QCOMPARE(chatList.refreshes, 0);
        router.pop(); // the chat closes: the list hears
        QCOMPARE(chatList.refreshes, 1);
        QCOMPARE(chat.refreshes, 1);
    }

    // Only route pops reach the observer: alerts, the loading overlay, toasts and sheets open and
    // close here without changing the count, while pushing and popping settingName over personal
    // adds one.
    void popupsDoNotNotifyTheObserver()
    {
        XRouter &router = XRouter::router();
        router.push("personal");
        RefreshingScreen personal;
        personal.subscribeTo(router.topRouteKey());

        // showAlertDialog returns an id that close() and confirm() use to address this panel.
        const int alert = Dialogs::instance().showAlertDialog("", "Sign out?", "OK", "Cancel");
        Dialogs::instance().close(alert);
        XLoading::show();
        XLoading::hide();
        ToastUtil::show("Saved");
        const int sheet = Dialogs::instance().showNorvoEditContentDialog(QUrl("qrc:/x.qml"));
        Dialogs::instance().confirm(sheet);
        QCOMPARE(personal.refreshes, 0);

        router.push("settingName");
        router.pop();
        QCOMPARE(personal.refreshes, 1);
    }

    // Both screens subscribe to the splash page's key; one then unsubscribes and the other is
    // destroyed before personal is popped back to splash.
    void unsubscribedOrDestroyedScreensHearNothing()
    {
        XRouter &router = XRouter::router();
        auto gone = std::make_unique<RefreshingScreen>();
        RefreshingScreen left;
        gone->subscribeTo(router.topRouteKey());
        left.subscribeTo(router.topRouteKey());
        MyApp::routeObserver().unsubscribe(&left);
        QVERIFY(!MyApp::routeObserver().isSubscribed(&left));
        gone.reset();
        router.push("personal");
        router.pop(); // must not call into the destroyed screen
        QCOMPARE(left.refreshes, 0);
    }

    // go replaces the stack in one step, so the splash subscriber hears nothing even though login
    // was removed from above it.
    void goDoesNotNotify()
    {
        XRouter &router = XRouter::router();
        RefreshingScreen splash;
        splash.subscribeTo(router.topRouteKey());
        router.push("login");
        router.go("home");
        QCOMPARE(splash.refreshes, 0);
    }

    // Catalogue

    void catalogueHasEveryKeyInBothLanguages_data()
    {
        // One row per supported language; the body checks the same key list against each table.
        QTest::addColumn<QString>("language");
        QTest::newRow("zh") << "zh";
        QTest::newRow("en") << "en";
    }

    // Checking the list size first keeps an accidental deletion from requiredKeys from shrinking
    // what is tested without notice.
    void catalogueHasEveryKeyInBothLanguages()
    {
        QFETCH(QString, language);
        QCOMPARE(requiredKeys.size(), 158);
        const auto table = NorvoLocalManager::catalogue().value(language);
        QStringList missing;
        for (const QString &key : requiredKeys) {
            // A key that is absent, empty or only whitespace counts as missing, and all missing
            // keys are reported together in the failure message.
            if (table.value(key).trimmed().isEmpty())
                missing << key;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    // Accessors read the table of the current language at call time, and the texts() object
    // exposes the same strings as properties, which is how webTitle is read by name here.
    void accessorsReadTheCurrentLanguage()
    {
        NorvoLocalManager &texts = NorvoLocalManager::of();
        texts.setLanguageCode("en");
        QCOMPARE(texts.netError(), NorvoLocalManager::catalogue()["en"]["netError"]);
        QCOMPARE(texts.texts()->property("webTitle").toString(), texts.webTitle());
        texts.setLanguageCode("zh");
        QCOMPARE(texts.netError(), NorvoLocalManager::catalogue()["zh"]["netError"]);
        QVERIFY(texts.netError() != NorvoLocalManager::catalogue()["en"]["netError"]);
    }

    // Locales are tried in the order given and the first supported language wins; underscore and
    // hyphen forms both match, and with nothing supported, no locale or only "iw" the result is
    // zh. An empty name is skipped, so the row with an empty name then en gives en.
    void languageChoice_data()
    {
        QTest::addColumn<QStringList>("locales");
        QTest::addColumn<QString>("language");
        QTest::newRow("Chinese, Taiwan") << QStringList{"zh_TW"} << "zh";
        QTest::newRow("English, US") << QStringList{"en-US"} << "en";
        QTest::newRow("French falls back to Chinese") << QStringList{"fr_FR"} << "zh";
        QTest::newRow("old Hebrew subtag is Hebrew, unsupported") << QStringList{"iw"} << "zh";
        QTest::newRow("no locale") << QStringList() << "zh";
        QTest::newRow("French, then English") << QStringList{"fr", "en"} << "en";
        QTest::newRow("French, German, then English, UK") << QStringList{"fr-FR", "de-DE", "en-GB"} << "en";
        QTest::newRow("French, then Chinese") << QStringList{"fr", "zh-Hans-CN", "en"} << "zh";
        QTest::newRow("English before Chinese") << QStringList{"en", "zh"} << "en";
        QTest::newRow("none supported") << QStringList{"fr", "de"} << "zh";
        QTest::newRow("empty name skipped") << QStringList{"", "en"} << "en";
    }

    // Runs the resolver alone on each row's locale list, with no catalogue or platform state
    // involved.
    void languageChoice()
    {
        QFETCH(QStringList, locales);
        QFETCH(QString, language);
        QCOMPARE(NorvoLocalDelegate::resolveLanguage(locales), language);
    }

    // Region variants such as zh_TW count as supported for their language, while fr_FR and iw do
    // not.
    void supportedLocales()
    {
        const NorvoLocalDelegate &delegate = NorvoLocalDelegate::delegate();
        QVERIFY(delegate.isSupported("zh_TW"));
        QVERIFY(delegate.isSupported("en"));
        QVERIFY(!delegate.isSupported("fr_FR"));
        QVERIFY(!delegate.isSupported("iw"));
    }

    // Loads a catalogue where zh has a single entry and en is empty, to show what accessors return
    // for keys and languages that have no text.
    void tolerantLookup()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("partial.json");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(R"({"zh": {"netError": "网络"}, "en": {}})");
        out.close();
        QVERIFY(NorvoLocalManager::loadLocalValues(file));
        NorvoLocalManager &texts = NorvoLocalManager::of();
        texts.setLanguageCode("en");
        QCOMPARE(texts.webTitle(), QString()); // tolerant: empty
        QCOMPARE(texts.netError(), QString("netError")); // expected key: the gap shows
        // A language code with no table at all gives an empty string rather than a failure.
        texts.setLanguageCode("he"); // no table at all
        QCOMPARE(texts.chatListTitle(), QString());
        // Restores the full built-in catalogue so later tests see every key again.
        QVERIFY(NorvoLocalManager::loadLocalValues());
    }

    // A language mapped to an array instead of an object is rejected with a non-empty error, and a
    // file that does not exist fails too.
    void brokenCatalogueFailsToLoad()
    {
        QTemporaryDir dir;
        QFile out(dir.filePath("broken.json"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(R"({"zh": ["not", "a", "table"]})");
        out.close();
        QString error;
        QVERIFY(!NorvoLocalManager::loadLocalValues(out.fileName(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!NorvoLocalManager::loadLocalValues(dir.filePath("missing.json")));
        // Failed loads leave the catalogue loaded earlier in place.
        QVERIFY(!NorvoLocalManager::catalogue().value("zh").isEmpty()); // the loaded one stays
    }

    // Theme

    void themeOfMode()
    {
        // Lookup by mode returns the fixed background of each theme; accent is the same in both,
        // and the toolkit scheme has its own error colour for dark.
        QCOMPARE(NorvoTheme::of(NorvoTheme::Mode::dark).backgroundColor, QColor(0x13, 0x13, 0x13));
        QCOMPARE(NorvoTheme::of(NorvoTheme::Mode::light).backgroundColor, QColor(0xF6, 0xF6, 0xF6));
        QCOMPARE(NorvoTheme::light().accentColor, NorvoTheme::dark().accentColor);
        QCOMPARE(ToolkitColorScheme::of(NorvoTheme::Mode::dark).error, QColor(0xCF, 0x66, 0x79));
    }

    // Each row names a property on either the NorvoTheme gadget or ToolkitColorScheme, with its
    // expected ARGB value in the light and in the dark set.
    void colourSlots_data()
    {
        QTest::addColumn<bool>("toolkit");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QRgb>("light");
        QTest::addColumn<QRgb>("dark");
        const bool theme = false;
        const bool toolkit = true;
        const struct {
            bool toolkit;
            const char *slot;
            QRgb light;
            QRgb dark;
        } rows[] = {
            {theme, "baseColor", 0xFFFFFFFF, 0xFF000000},
            {theme, "tileColor", 0xFF35373F, 0xFF2A3135},
            {theme, "textColor", 0xFF2F3134, 0xFFDCDCDC},
            {theme, "secondaryTextColor", 0xFF797979, 0xFF6F6F6F},
            {theme, "backgroundColor", 0xFFF6F6F6, 0xFF131313},
            {theme, "cardColor", 0xFFFFFFFF, 0xFF1C1C1C},
            {theme, "dividerColor", 0xFFE0E0E0, 0xFF37372E},
            {theme, "trackColor", 0xFFE0E0E0, 0xFFDCDCDC},
            {theme, "accentColor", 0xFF337BF6, 0xFF337BF6},
            {theme, "buttonColor", 0xFF35373F, 0xFF2A3135},
            {theme, "warningColor", 0xFFE02020, 0xFFE02020},
            {theme, "sheetColor", 0xFFFFFFFF, 0xFF1C1C1C},
            {theme, "fieldColor", 0xFFF7F7F7, 0xFF272727},
            {toolkit, "primary", 0xFF2A3135, 0xFFF6F6F6},
            {toolkit, "onPrimary", 0xFFFFFFFF, 0xFF000000},
            {toolkit, "secondary", 0xFF03DAC6, 0xFF03DAC6},
            {toolkit, "onSecondary", 0xFF000000, 0xFF000000},
            {toolkit, "error", 0xFFB00020, 0xFFCF6679},
            {toolkit, "onError", 0xFFFFFFFF, 0xFF000000},
            {toolkit, "background", 0xFF131313, 0xFFF6F6F6},
            {toolkit, "onBackground", 0xFF000000, 0xFFFFFFFF},
            {toolkit, "surface", 0xFFFFFFFF, 0xFF121212},
            {toolkit, "onSurface", 0xFF000000, 0xFFFFFFFF},
            {toolkit, "primaryVariant", 0xFF3700B3, 0xFF3700B3},
            {toolkit, "secondaryVariant", 0xFF018786, 0xFF03DAC6},
        };
        // Row names read like "theme baseColor" or "toolkit primary", so a failure names the set
        // and the property.
        for (const auto &row : rows)
            QTest::addRow("%s %s", row.toolkit ? "toolkit" : "theme", row.slot)
                << row.toolkit << QString(row.slot) << row.light << row.dark;
    }

    // Every colour of both sets, read by its slot name as the views read it.
    void colourSlots()
    {
        // Reads each colour through the meta-object by property name rather than by field, so a
        // renamed or missing property fails here.
        QFETCH(bool, toolkit);
        QFETCH(QString, slot);
        QFETCH(QRgb, light);
        QFETCH(QRgb, dark);
        const QMetaObject &set = toolkit ? ToolkitColorScheme::staticMetaObject : NorvoTheme::staticMetaObject;
        // indexOfProperty returns -1 for an unknown name, which gives an invalid QMetaProperty;
        // the next check turns that into a failure naming the slot.
        const QMetaProperty property = set.property(set.indexOfProperty(qPrintable(slot)));
        QVERIFY2(property.isValid(), qPrintable(slot));
        const auto colourOf = [&](NorvoTheme::Mode mode) {
            // readOnGadget needs an instance of the same gadget type whose meta-object supplied
            // the property, so the pointer is picked with the same toolkit flag.
            const void *gadget = toolkit ? static_cast<const void *>(&ToolkitColorScheme::of(mode))
                                         : static_cast<const void *>(&NorvoTheme::of(mode));
            // rgba() includes alpha, which is why every expected value in the table carries an
            // alpha byte.
            return property.readOnGadget(gadget).value<QColor>().rgba();
        };
        QCOMPARE(colourOf(NorvoTheme::Mode::light), light);
        QCOMPARE(colourOf(NorvoTheme::Mode::dark), dark);
        // isDark must be false on both light sets and true on both dark sets.
        QVERIFY(!NorvoTheme::light().isDark && !ToolkitColorScheme::of(NorvoTheme::Mode::light).isDark);
        QVERIFY(NorvoTheme::dark().isDark && ToolkitColorScheme::of(NorvoTheme::Mode::dark).isDark);
    }

    // With the preference key removed, initialise takes the mode it is given; once setLight has
    // stored "light", a later initialise with dark keeps light instead.
    void themeHostKeepsTheChosenMode()
    {
        ThemeHost &host = ThemeHost::instance();
        PreferencesStore &prefs = *CacheManager::instance().prefs();
        prefs.remove(ThemeHost::preferenceKey);
        host.initialise(NorvoTheme::Mode::dark); // nothing kept: the initial mode
        QVERIFY(host.isDark());
        host.setLight();
        QCOMPARE(prefs.value(ThemeHost::preferenceKey), QString("light"));
        host.initialise(NorvoTheme::Mode::dark); // next start: the kept mode wins
        QVERIFY(!host.isDark());
        QCOMPARE(host.colors(), NorvoTheme::light());
    }

    // ThemeEvent is posted through the event bus and reaches the host asynchronously, so
    // QTRY_VERIFY spins the event loop until the host changes.
    void themeEventsSwitchTheHost()
    {
        ThemeHost::instance().setLight();
        ThemePageState page;
        QVERIFY(!page.isDark());
        EventBusUtil::getInstance().post(ThemeEvent(true));
        QTRY_VERIFY(ThemeHost::instance().isDark());
        // The page state follows the host without being told separately.
        QVERIFY(page.isDark());
        EventBusUtil::getInstance().post(ThemeEvent(true)); // the same theme again changes nothing
        EventBusUtil::getInstance().post(ThemeEvent(false));
        QTRY_VERIFY(!ThemeHost::instance().isDark());
        QVERIFY(!page.isDark());
    }

    // A step of -1 leaves norvoFontSize unset so fontSize is used. Step 0 gives 17 and step 3
    // gives 13 even with fontSize 30, and weight 500 becomes 400 only on Windows while 700 stays.
    void norvoStyle_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<int>("step");
        QTest::addColumn<qreal>("fontSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("weightOut");
        QTest::newRow("defaults") << "linux" << -1 << 15.0 << 400 << 15.0 << 400;
        QTest::newRow("first step beats fontSize") << "linux" << 0 << 30.0 << 400 << 17.0 << 400;
        QTest::newRow("last step") << "linux" << 3 << 30.0 << 400 << 13.0 << 400;
        QTest::newRow("medium stays on Linux") << "linux" << -1 << 15.0 << 500 << 15.0 << 500;
        QTest::newRow("medium is regular on Windows") << "windows" << -1 << 15.0 << 500 << 15.0 << 400;
        QTest::newRow("bold stays bold on Windows") << "windows" << 2 << 15.0 << 700 << 15.0 << 700;
    }

    // The step, when given, wins over fontSize, and the medium weight depends on the operating
    // system set for the row.
    void norvoStyle()
    {
        QFETCH(QString, os);
        QFETCH(int, step);
        QFETCH(qreal, fontSize);
        QFETCH(int, weight);
        QFETCH(qreal, size);
        QFETCH(int, weightOut);
        Platform::instance().overrideOperatingSystem(os);
        NorvoStyleOptions options;
        // The integer step is cast to the enum, so 0 and 3 pick its first and last values as the
        // row names say.
        if (step >= 0)
            options.norvoFontSize = NorvoTextFontSize(step);
        options.fontSize = fontSize;
        options.fontWeight = weight;
        // The leading :: reaches the free function, since inside this class the plain name would
        // refer to this test slot.
        const NorvoTextStyle style = ::norvoStyle(options);
        QCOMPARE(style.fontSize, size);
        QCOMPARE(style.fontWeight, weightOut);
        QCOMPARE(StyleUtil::mediumFontWeight(), os == "windows" ? 400 : 500);
    }

    // Relative asset paths are built under packages/assets, and the same relative path prefixed
    // with ":/" must exist in the resources.
    void assetPaths()
    {
        QCOMPARE(StyleUtil::assetPath("animation/x.json"), QString("packages/assets/animation/x.json"));
        QCOMPARE(StyleUtil::imagePath("xlogo"), QString("packages/assets/image/xlogo.png"));
        QVERIFY(QFile::exists(":/" + StyleUtil::imagePath("xlogo")));
        QVERIFY(QFile::exists(":/" + StyleUtil::assetPath("animation/x.json")));
    }

    // Every fully opaque pixel must take the tint's colour and some pixels must be fully
    // transparent; partly transparent edge pixels are not checked, since scaling to 72 by 72 can
    // blend them.
    void tintedImagesKeepTheirShape()
    {
        const QColor tint(0x2F, 0x31, 0x34);
        const QImage image = AssetImageProvider::tintedImage("xlogo", tint, QSize(72, 72));
        QVERIFY(!image.isNull());
        bool sawTint = false;
        bool sawClear = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                if (pixel.alpha() == 255) {
                    QCOMPARE(pixel.rgb(), tint.rgb());
                    sawTint = true;
                } else if (pixel.alpha() == 0) {
                    sawClear = true;
                }
            }
        }
        QVERIFY(sawTint && sawClear);
    }

    // The track keeps the full width and is centred vertically: 40 high with a 4 track gives y =
    // (40 - 4) / 2 = 18, and a requested height of 0 becomes 1, so y = (40 - 1) / 2 = 19.5.
    void customTrackSpansTheWholeWidth()
    {
        QCOMPARE(StyleUtil::customTrackRect(300, 40, 4), QRectF(0, 18, 300, 4));
        QCOMPARE(StyleUtil::customTrackRect(300, 40, 0), QRectF(0, 19.5, 300, 1));
    }

    // Presentation helpers

    void loadingFlagIsShared()
    {
        // Two shows and two hides emit only twice, so shownChanged fires on a change of state and
        // not on each call.
        QSignalSpy changes(&XLoading::instance(), &XLoading::shownChanged);
        XLoading::show();
        XLoading::show();
        QVERIFY(XLoading::isShowing());
        XLoading::hide();
        QVERIFY(!XLoading::isShowing());
        XLoading::hide();
        QCOMPARE(changes.count(), 2);
    }

    // On Linux handleBack declines and leaves the overlay shown; on Android it handles the back
    // action and hides the overlay.
    void backHidesTheLoadingOnlyOnAndroid()
    {
        Platform::instance().overrideOperatingSystem("linux");
        XLoading::show();
        QVERIFY(!XLoading::instance().handleBack());
        QVERIFY(XLoading::isShowing());
        Platform::instance().overrideOperatingSystem("android");
        QVERIFY(XLoading::instance().handleBack());
        QVERIFY(!XLoading::isShowing());
    }

    // first is captured by reference because it is assigned only after the lambda is built, so the
    // callback reads the id when it runs.
    void confirmClosesThePanelBeforeTheCallback()
    {
        Dialogs &dialogs = Dialogs::instance();
        int second = 0;
        bool firstWasClosed = false;
        int first = 0;
        first = dialogs.showAlertDialog("", "Delete?", "OK", "Cancel", [&] {
            firstWasClosed = !dialogs.isOpen(first);
            second = dialogs.showAlertDialog("", "Really?", "OK", "Cancel");
        });
        // The callback sees its own panel already closed and can open another, which stays open as
        // the only panel.
        dialogs.confirm(first);
        QVERIFY(firstWasClosed);
        QVERIFY(dialogs.isOpen(second));
        QCOMPARE(dialogs.count(), 1);
    }

    // close() drops the panel without its callback, and a confirm on the closed id does nothing.
    void cancelRunsNoCallback()
    {
        bool confirmed = false;
        const int id = Dialogs::instance().showAlertDialog("T", "M", "OK", "Cancel", [&] { confirmed = true; });
        Dialogs::instance().close(id);
        Dialogs::instance().confirm(id); // a late confirm of a closed panel does nothing
        QVERIFY(!confirmed);
    }

    // Both rows use the same phone-sized window, so only the operating system decides between a
    // dialog and a sheet.
    void alertTitleAndLayout_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<bool>("asDialog");
        QTest::newRow("desktop: a dialog") << "windows" << true;
        QTest::newRow("phone: a sheet") << "android" << false;
    }

    // An empty title is replaced by the catalogue's alertDefaultTitle for the current language,
    // and panels are read by position, 0 being the first opened.
    void alertTitleAndLayout()
    {
        QFETCH(QString, os);
        QFETCH(bool, asDialog);
        Platform::instance().overrideOperatingSystem(os);
        Platform::instance().overrideWindowSize(QSizeF(390, 844));
        NorvoLocalManager::of().setLanguageCode("en");
        Dialogs::instance().showAlertDialog("", "Delete?", "OK", "Cancel");
        const QVariantMap panel = Dialogs::instance().panel(0);
        QCOMPARE(panel.value("title").toString(), NorvoLocalManager::of().alertDefaultTitle());
        QCOMPARE(panel.value("asDialog").toBool(), asDialog);
        QCOMPARE(panel.value("panelWidth").toInt(), 320);
        Dialogs::instance().showNorvoContentDialog(QUrl("qrc:/x.qml"), {}, Qt::red);
        const QVariantMap content = Dialogs::instance().panel(1);
        QCOMPARE(content.value("panelWidth").toInt(), 480);
        // The background passed in is used as given on a sheet, while a dialog shows transparent.
        QCOMPARE(content.value("background").value<QColor>(), asDialog ? QColor(Qt::transparent) : QColor(Qt::red));
    }

    // On an Android phone a release of 30 keeps the sheet and 120 closes it; the same call on a
    // Windows dialog returns false even at 300.
    void sheetsCloseWhenSwipedFarEnough()
    {
        Platform::instance().overrideOperatingSystem("android");
        Platform::instance().overrideWindowSize(QSizeF(390, 844));
        Dialogs &dialogs = Dialogs::instance();
        const int sheet = dialogs.showNorvoEditContentDialog(QUrl("qrc:/x.qml"));
        QVERIFY(!dialogs.sheetReleased(sheet, 30));
        QVERIFY(dialogs.isOpen(sheet));
        QVERIFY(dialogs.sheetReleased(sheet, 120));
        QVERIFY(!dialogs.isOpen(sheet));
        Platform::instance().overrideOperatingSystem("windows");
        const int dialog = dialogs.showNorvoEditContentDialog(QUrl("qrc:/x.qml"));
        QVERIFY(!dialogs.sheetReleased(dialog, 300)); // dialogs are not swiped away
        QVERIFY(dialogs.isOpen(dialog));
    }

    // An empty text neither shows a toast nor emits; a real text shows at once and hides by itself
    // within the four-second wait.
    void toast()
    {
        ToastUtil &toast = ToastUtil::instance();
        QSignalSpy changes(&toast, &ToastUtil::changed);
        ToastUtil::show("");
        QCOMPARE(changes.count(), 0);
        ToastUtil::show("Saved");
        QVERIFY(toast.isShown());
        QCOMPARE(toast.text(), QString("Saved"));
        QTRY_VERIFY_WITH_TIMEOUT(!toast.isShown(), 4000);
    }

    // A browser appears only when the address is non-empty and the platform is a phone OS.
    // "webTitle" in the last column stands for the catalogue's webTitle, filled in by the body
    // when no title is given.
    void webPage_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<QString>("shownTitle");
        QTest::newRow("phone with address and title") << "android" << "https://e.org" << "Terms" << true << "Terms";
        QTest::newRow("phone without title") << "ios" << "https://e.org" << "" << true << "webTitle";
        QTest::newRow("phone without address") << "android" << "" << "Terms" << false << "";
        QTest::newRow("desktop never shows a browser") << "windows" << "https://e.org" << "Terms" << false << "";
    }

    // Builds the page state by hand with the params and routeKey the router gives the view, then
    // opens it as the view would.
    void webPage()
    {
        QFETCH(QString, os);
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(bool, browser);
        QFETCH(QString, shownTitle);
        Platform::instance().overrideOperatingSystem(os);
        NorvoLocalManager::of().setLanguageCode("en");
        XRouter::router().push("web", {{"url", url}, {"title", title}});
        const int depth = XRouter::router().depth();
        WebViewPageState state;
        state.setParams(XRouter::router().pages().last().params);
        // The route key tells the state which page to close if it cannot show a browser.
        state.setProperty("routeKey", XRouter::router().topRouteKey());
        state.open();
        QCOMPARE(state.showsBrowser(), browser);
        if (browser) {
            QCOMPARE(state.title(), shownTitle == "webTitle" ? NorvoLocalManager::of().webTitle() : shownTitle);
            // Lets queued events run so that an unwanted self-pop would show as a smaller depth.
            QCoreApplication::processEvents();
            QCOMPARE(XRouter::router().depth(), depth);
        } else {
            QCOMPARE(ToastUtil::instance().text(), NorvoLocalManager::of().webFailedTips());
            // Without a browser the state shows the failure toast and closes its own page; QTRY
            // waits because the pop may come from the event loop.
            QTRY_COMPARE(XRouter::router().depth(), depth - 1);
        }
    }

private:
    // Temporary directory holding the preferences file for the whole run; it is removed when the
    // test object is destroyed.
    QTemporaryDir m_home;
};

// Creates the application object and runs each private slot of ShellTest; the moc include below
// supplies the meta-object code for a Q_OBJECT class defined in this source file.
QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
