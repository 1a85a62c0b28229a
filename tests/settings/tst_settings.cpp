/*
 * Drives the settings page through its state object and through real QML windows. It checks which
 * rows each platform gets, how each row's address leaves the application (a recorded URL opener, a
 * recorded call on the host channel, or the router's web route), and that picking language, theme,
 * text size, send key and server address changes the screen at once and survives sign-out and a
 * restart. init installs the recorders and removes the device's kept preference keys, and cleanup
 * removes the recorders and resets the platform overrides and the router, so each test starts from
 * the same choices. Windows come from an inline scene with a chat page beside the settings page,
 * or from a bare window holding the page built with its route's properties. Helpers find items by
 * objectName, wheel them into view and click their centres as a user would.
 */
#include "pages/settings/ChatSettingPageState.h"

#include "FakeNorvoService.h"
#include "OffscreenQuickWindow.h"

#include "channel/ChannelMessenger.h"
#include "channel/NativeChannel.h"
#include "core/CacheManager.h"
#include "core/DeviceSettings.h"
#include "core/LanguageCode.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "core/UrlLauncher.h"
#include "network/Api.h"
#include "network/OpenAiServer.h"
#include "shell/LanguageChoice.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ShellSetup.h"
#include "shell/ThemeHost.h"
#include "shell/ThemePageState.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QDir>
#include <QPointer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Named after the registration function generated for a QML module; calling it in initTestCase is
// what lets the inline scenes import Norvo.
void qml_register_types_Norvo();

namespace {

// Depth-first, in child order, root included; the first match wins and visibility is not looked
// at, so a hidden item is found too. Null when no item has the name.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

int countRows(QQuickItem *root)
{
    // isVisible is the item's effective visibility, so rows under a hidden parent do not count;
    // viewRowsRunTheirActions compares this total with the rows a layout should show.
    int rows = root->objectName().startsWith(QLatin1String("settingRow_")) && root->isVisible() ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        rows += countRows(child);
    return rows;
}

// Only compared, never contacted by the tests shown: the expected legal addresses in
// rowOpensItsAddress_data join this base to the page path with one slash, which proves the
// trailing slash is not doubled.
const char pagesBase[] = "http://127.0.0.1:9/hosted/"; // a trailing slash the page must not double

// The visible text items under `root` that show `text`.
QList<QQuickItem *> textsShowing(QQuickItem *root, const QString &text)
{
    QList<QQuickItem *> found;
    // A hidden item stops the walk, so texts inside a hidden subtree are not counted even when
    // their own flag is set.
    if (!root->isVisible())
        return found;
    // Exact equality, so a longer text that merely contains `text` is not counted.
    if (root->inherits("QQuickText") && root->property("text").toString() == text)
        found << root;
    for (QQuickItem *child : root->childItems())
        found << textsShowing(child, text);
    return found;
}

QString catalogueText(const char *language, const char *key)
{
    // Reads the catalogue of one language directly, so the expected text does not depend on which
    // language is applied at the time.
    return NorvoLocalManager::catalogue().value(language).value(key);
}

// A chat screen with one exchange (a reply with a code block under a question) beside the
// settings page, as a phone-style screen so that its rows have room: what a user sees change
// when a choice is picked.
const char chatBesideSettingsQml[] = R"(
    import QtQuick
    import QtQuick.Controls
    import Norvo
    ApplicationWindow {
        width: 1000; height: 800; visible: true
        Row {
            anchors.fill: parent
            ChatPage {
                objectName: "chatScreen"
                width: 540
                height: parent.height
                showBack: false
                params: ({ "uuid": "settings-chat", "chatName": "Sizes", "maxTokens": "1000", "needContext": "true", "promptId": "" })
                messageModel: ListModel {
                    ListElement { messageId: "r1"; previewData: ""; isUser: false; avatarLetter: "N"; dateHeader: false; grouped: false; createdAt: 1718000065000; tips: ""; text: "Agent reply text\n\n```cpp\nint x = 1;\n```" }
                    ListElement { messageId: "q1"; previewData: ""; isUser: true; avatarLetter: ""; dateHeader: true; grouped: false; createdAt: 1718000060000; tips: ""; text: "User question text" }
                }
            }
            ChatSettingPage { width: 460; height: parent.height }
        }
    }
)";

} // namespace

// What the settings page offers on each platform and what each row opens. Nothing leaves the
// machine: the system opener and the host's channel are replaced by recorders.
class SettingsPageTest : public QObject {
    Q_OBJECT

private slots:
    // The environment is set before the cache, texts and engine are prepared; the platform locale
    // is pinned to en_US so that the "system" language choice later resolves to English.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("NORVO_PAGES_URL", pagesBase);
        CacheManager::instance().initCache(m_home.filePath("preferences.ini"));
        qputenv("NORVO_SERVICE_URL", m_service.baseUrl().toUtf8());
        QVERIFY(ShellSetup::loadTexts());
        NorvoLocalManager::of().setLanguageCode("en");
        Platform::instance().overridePreferredLocale(QStringLiteral("en_US"));
        ShellSetup::setStyle();
        // Registration comes before the engine is prepared and before any scene is created, since
        // every scene imports the module.
        qml_register_types_Norvo();
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        ShellSetup::prepareEngine(m_engine);
    }

    void init()
    {
        m_opened.clear();
        m_channelCalls.clear();
        // Addresses are recorded instead of opened; returning true reports the opening as done to
        // the caller.
        UrlLauncher::setOpener([this](const QUrl &url) {
            m_opened.append(url.toString());
            return true;
        });
        // Only the method name and the "url" argument are kept; the reply object is ignored, so
        // the caller gets no answer from this handler.
        ChannelMessenger::instance().setMethodCallHandler(
            NativeChannel::methodChannelName,
            [this](const QString &method, const QVariant &arguments, const MethodReply &) {
                m_channelCalls.append({method, arguments.toMap().value("url").toString()});
            });
        XRouter::router().resetForTesting();
        // Removing the kept keys before LanguageChoice::apply and the theme's initialise means
        // each test starts from the default choices, undoing what an earlier test picked and
        // stored.
        for (const QString &key : DeviceSettings::keptKeys())
            CacheManager::instance().prefs()->remove(key);
        LanguageChoice::apply();
        ThemeHost::instance().initialise(NorvoTheme::Mode::light);
    }

    void cleanup()
    {
        m_window.reset();
        UrlLauncher::setOpener({});
        ChannelMessenger::instance().setMethodCallHandler(NativeChannel::methodChannelName, {});
        // resetOverrides is followed by pinning the locale again, keeping the en_US that
        // initTestCase set for the next test.
        Platform::instance().resetOverrides();
        Platform::instance().overridePreferredLocale(QStringLiteral("en_US"));
        XRouter::router().resetForTesting();
    }

    void rowsPerPlatform_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QStringList>("community");
        // Mobile platforms get both community rows, desktop platforms only the first; the other
        // two sections are the same everywhere.
        const QStringList telegramOnly{"aboutSocialTel"};
        const QStringList both{"aboutSocialTel", "aboutSocialQQ"};
        QTest::newRow("android") << "android" << both;
        QTest::newRow("ios") << "ios" << both;
        QTest::newRow("linux") << "linux" << telegramOnly;
        QTest::newRow("macos") << "macos" << telegramOnly;
        QTest::newRow("windows") << "windows" << telegramOnly;
    }

    void rowsPerPlatform()
    {
        QFETCH(QString, os);
        QFETCH(QStringList, community);
        Platform::instance().overrideOperatingSystem(os);
        // The sections hold row keys, not texts, and their order is fixed: community, feedback,
        // legal.
        const QList<ChatSettingPageState::Section> sections = ChatSettingPageState::sectionsForPlatform();
        QCOMPARE(sections.size(), 3);
        QCOMPARE(sections.at(0).heading, QString("aboutSocial"));
        QCOMPARE(sections.at(0).rows, community);
        QCOMPARE(sections.at(1).heading, QString("aboutSendFeedback"));
        QCOMPARE(sections.at(1).rows, QStringList{"aboutSendFeedbackMail"});
        QCOMPARE(sections.at(2).heading, QString("aboutLegal"));
        QCOMPARE(sections.at(2).rows, (QStringList{"chargeTerms", "chargePrivacyPolicy"}));
    }

    // How each row's address leaves the application: "opener" (the system's URL opener),
    // "channel" (the host's launchUrl) or "web" (the in-app web page route).
    void rowOpensItsAddress_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("address");
        // Base plus the policy.txt path with a single slash between them, which shows pagesBase's
        // trailing slash is not doubled.
        const QString terms = "http://127.0.0.1:9/hosted/policy.txt/terms-norvo.htm";
        const QString privacy = "http://127.0.0.1:9/hosted/policy.txt/privacy-norvo.htm";
        QTest::newRow("linux telegram") << "linux" << "aboutSocialTel" << "opener" << "https://t.me/norvo";
        QTest::newRow("linux mail") << "linux" << "aboutSendFeedbackMail" << "opener" << "mailto:feedback@norvo.app";
        QTest::newRow("linux terms") << "linux" << "chargeTerms" << "opener" << terms;
        QTest::newRow("windows privacy") << "windows" << "chargePrivacyPolicy" << "opener" << privacy;
        QTest::newRow("ios qq") << "ios" << "aboutSocialQQ" << "opener" << "https://qm.qq.com/norvo";
        // Legal rows on mobile go to the in-app web route; other rows go through the channel on
        // android and the opener on ios.
        QTest::newRow("ios terms") << "ios" << "chargeTerms" << "web" << terms;
        QTest::newRow("android telegram") << "android" << "aboutSocialTel" << "channel" << "https://t.me/norvo";
        QTest::newRow("android qq") << "android" << "aboutSocialQQ" << "channel" << "https://qm.qq.com/norvo";
        QTest::newRow("android mail") << "android" << "aboutSendFeedbackMail" << "channel"
                                      << "mailto:feedback@norvo.app";
        QTest::newRow("android privacy") << "android" << "chargePrivacyPolicy" << "web" << privacy;
    }

    void rowOpensItsAddress()
    {
        QFETCH(QString, os);
        QFETCH(QString, row);
        QFETCH(QString, way);
        QFETCH(QString, address);
        Platform::instance().overrideOperatingSystem(os);
        ChatSettingPageState page;
        QVERIFY(page.open(row));

        if (way == "opener") {
            QCOMPARE(m_opened, QStringList{address});
        } else if (way == "channel") {
            // The channel call may be delivered after open returns, so the count is polled rather
            // than read once.
            QTRY_COMPARE(m_channelCalls.size(), 1);
            QCOMPARE(m_channelCalls.first(), (QPair<QString, QString>("launchUrl", address)));
            QVERIFY(m_opened.isEmpty());
        } else {
            QCOMPARE(XRouter::router().pages().last().name, QString("web"));
            const QVariantMap params = XRouter::router().pages().last().params;
            QCOMPARE(params.value("url").toString(), address);
            // The web page's title is the row's own text in the current language; the non-empty
            // check keeps two empty strings from passing as equal.
            QCOMPARE(params.value("title").toString(), NorvoLocalManager::of().text(row));
            QVERIFY(!params.value("title").toString().isEmpty());
            QVERIFY(m_opened.isEmpty());
        }
        // One turn of the event loop lets a queued channel call arrive, so opener and web rows are
        // shown to make no channel call at all.
        QTest::qWait(0);
        QVERIFY(way == "channel" || m_channelCalls.isEmpty());
    }

    void rowsOfOtherPlatformsOpenNothing()
    {
        Platform::instance().overrideOperatingSystem("linux");
        ChatSettingPageState page;
        // On linux the second community row is not offered, and "settingName" is a route, not a
        // row; both are refused, and a depth of 1 shows no page was pushed.
        QVERIFY(!page.open("aboutSocialQQ"));
        QVERIFY(!page.open("settingName"));
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(XRouter::router().depth(), 1);
    }

    void emptyAddressOpensNothing_data()
    {
        QTest::addColumn<QString>("os");
        QTest::newRow("android") << "android";
        QTest::newRow("linux") << "linux";
    }

    void emptyAddressOpensNothing()
    {
        QFETCH(QString, os);
        Platform::instance().overrideOperatingSystem(os);
        // The empty address is followed by a marker; exactly one recorded call, and it being the
        // marker's, shows the empty one produced nothing, even on android where delivery is
        // queued.
        ChatSettingPageState::launchUrl(QString());
        ChatSettingPageState::launchUrl("https://example.test/"); // a marker that the channel is served
        QTRY_COMPARE(m_channelCalls.size() + m_opened.size(), 1);
        // Reads the opener's first address when there is one, else the url of the first channel
        // call.
        QCOMPARE(m_opened.value(0, m_channelCalls.value(0).second), QString("https://example.test/"));
    }

    // The view: rows per layout, a tap on a row runs it, the back control closes the page.
    void viewRowsRunTheirActions_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("panel");
        // Desktop rows: one community row, the mail row and two legal rows make 4; the phone gets
        // both community rows, so 5, and no side panel.
        QTest::newRow("desktop") << "linux" << QSize(1080, 720) << 4 << true;
        QTest::newRow("phone") << "android" << QSize(390, 844) << 5 << false;
    }

    void viewRowsRunTheirActions()
    {
        QFETCH(QString, os);
        QFETCH(QSize, size);
        QFETCH(int, rows);
        QFETCH(bool, panel);
        Platform::instance().overrideOperatingSystem(os);
        Platform::instance().overrideWindowSize(size);
        // The router's last view page gives the source and properties the router view would use,
        // so the page is built as the application builds it.
        QVERIFY(XRouter::router().push("settingName"));
        const QVariantMap view = XRouter::router().viewPages().last().toMap();
        QCOMPARE(view.value("source").toUrl(), QUrl("qrc:/Norvo/ChatSettingPage.qml"));
        QQuickItem *page = showPage(size, view.value("properties").toMap());
        QVERIFY(page);

        QCOMPARE(countRows(page), rows);
        QQuickItem *surface = findItem(page, "settingsSurface");
        QVERIFY(surface);
        // As a panel at 1080 wide the surface is qRound(561.6) = 562 wide and qRound(562 × 0.95 =
        // 533.9) = 534 high; on the phone it fills the whole 390 × 844.
        QCOMPARE(qRound(surface->width()), panel ? qRound(size.width() * 0.52) : size.width());
        QCOMPARE(qRound(surface->height()), panel ? qRound(qRound(size.width() * 0.52) * 0.95) : size.height());

        // The legal rows sit at the bottom of the page; a row is reached by scrolling like a user would.
        QQuickItem *mail = findItem(page, "settingRow_aboutSendFeedbackMail");
        QVERIFY(mail);
        // clickVisible wheels the page until the mail row is in view and uncovered, then clicks
        // its centre.
        QVERIFY(clickVisible(page, mail));
        if (os == "android") {
            QTRY_COMPARE(m_channelCalls.size(), 1);
            QCOMPARE(m_channelCalls.first().second, QString("mailto:feedback@norvo.app"));
        } else {
            QCOMPARE(m_opened, QStringList{"mailto:feedback@norvo.app"});
        }

        // The depth is taken after the mail click, so the back control must remove exactly one
        // page.
        const int depth = XRouter::router().depth();
        QQuickItem *back = findItem(page, "backControl");
        QVERIFY(back);
        QVERIFY(clickVisible(page, back));
        QCOMPARE(XRouter::router().depth(), depth - 1);
    }


    // The device's choices, picked on the page as a user would, change what is on screen at once.

    void languageChoiceRetranslatesAtOnce()
    {
        QVERIFY(showChatBesideSettings());
        // Both languages' texts are read from the catalogue; the inequality check makes sure the
        // test could tell them apart on screen.
        const QString aboutEn = catalogueText("en", "aboutTitle");
        const QString aboutZh = catalogueText("zh", "aboutTitle");
        const QString clearEn = catalogueText("en", "clear");
        const QString clearZh = catalogueText("zh", "clear");
        QVERIFY(aboutEn != aboutZh && clearEn != clearZh);
        QCOMPARE(textsShowing(m_window->contentItem(), aboutEn).size(), 1);
        QCOMPARE(textsShowing(m_window->contentItem(), clearEn).size(), 1);

        QVERIFY(clickChoice("settingsLanguage", "zh"));
        // The page's title and the chat's title bar, without a restart.
        QTRY_COMPARE(textsShowing(m_window->contentItem(), aboutZh).size(), 1);
        QCOMPARE(textsShowing(m_window->contentItem(), clearZh).size(), 1);
        QVERIFY(textsShowing(m_window->contentItem(), aboutEn).isEmpty());
        // The next request to the service carries the new language in its header, not only the
        // screen.
        QCOMPARE(nextRequestLanguage(), QByteArray("zh"));

        // Back to the system's language (English here).
        QVERIFY(clickChoice("settingsLanguage", "system"));
        // "system" resolves to English because initTestCase and cleanup pin the platform locale to
        // en_US.
        QTRY_COMPARE(textsShowing(m_window->contentItem(), aboutEn).size(), 1);
        QCOMPARE(textsShowing(m_window->contentItem(), clearEn).size(), 1);
        QCOMPARE(nextRequestLanguage(), QByteArray("en"));

        // zh again, then English picked by name rather than through the system choice.
        QVERIFY(clickChoice("settingsLanguage", "zh"));
        QTRY_COMPARE(textsShowing(m_window->contentItem(), aboutZh).size(), 1);
        QVERIFY(clickChoice("settingsLanguage", "en"));
        QTRY_COMPARE(textsShowing(m_window->contentItem(), aboutEn).size(), 1);
        QCOMPARE(nextRequestLanguage(), QByteArray("en"));
    }

    void themeChoiceSwitchesAtOnce_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("platformDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << "dark" << false << true;
        QTest::newRow("light under a dark system") << "light" << true << false;
        QTest::newRow("system, dark") << "system" << true << true;
        QTest::newRow("system, light") << "system" << false << false;
    }

    void themeChoiceSwitchesAtOnce()
    {
        QFETCH(QString, choice);
        QFETCH(bool, platformDark);
        QFETCH(bool, dark);
        Platform::instance().setBrightness(platformDark ? Platform::Brightness::dark : Platform::Brightness::light);
        // The host starts in the mode opposite to the expected one, so a switch has to happen. For
        // "system" the stored choice is first set to that opposite mode, so picking "system" is a
        // change too: in "system, dark", light is chosen under a dark platform, and picking system
        // must give dark.
        ThemeHost::instance().initialise(dark ? NorvoTheme::Mode::light : NorvoTheme::Mode::dark); // the other one
        if (choice == "system")
            QVERIFY(ThemeHost::instance().choose(dark ? "light" : "dark"));
        // Built before the window, so its label must follow the host's change rather than be read
        // once at creation.
        ThemePageState wrapper; // the "Tools" menu's state
        QVERIFY(showChatBesideSettings());
        QCOMPARE(ThemeHost::instance().isDark(), !dark);

        QVERIFY(clickChoice("settingsTheme", choice));
        QTRY_COMPARE(ThemeHost::instance().isDark(), dark);
        QTRY_COMPARE(wrapper.themeToggleLabel(), QString(dark ? "Switch Light Theme" : "Switch Dark Theme"));
        // The page is drawn in the new colours.
        QQuickItem *surface = findItem(m_window->contentItem(), "settingsSurface");
        QVERIFY(surface);
        const QColor expected = NorvoTheme::of(dark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light).backgroundColor;
        // A point 6 pixels inside the surface's bottom-right corner is compared with the new
        // theme's background; it is polled because the repaint comes with a later frame.
        const QPoint corner = surface->mapToScene(QPointF(surface->width() - 6, surface->height() - 6)).toPoint();
        QTRY_COMPARE(m_window->grabWindow().pixelColor(corner), expected);
        QCOMPARE(DeviceSettings::instance().themeChoice(), choice);
    }

    void textSizeChangesMessagesAtOnce()
    {
        QVERIFY(showChatBesideSettings());
        // Order is reply text, question text, reply code: normal gives 15, 15, 13, and large gives
        // 18, 18, 16, each part 3 pixels up.
        QCOMPARE(messageFontSizes(), (QList<int>{15, 15, 13}));
        // The height check shows the layout follows the font, not only the font property.
        const qreal normalHeight = messageText("Agent reply text")->height();

        QVERIFY(clickChoice("settingsTextSize", "large"));
        QTRY_COMPARE(messageFontSizes(), (QList<int>{18, 18, 16}));
        QTRY_VERIFY(messageText("Agent reply text")->height() > normalHeight);

        // The keyboard: Ctrl+Minus a step down (twice: to small), Ctrl+Plus up, Ctrl+0 normal.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE(messageFontSizes(), (QList<int>{15, 15, 13}));
        QTest::keyClick(m_window.get(), Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE(messageFontSizes(), (QList<int>{13, 13, 11}));
        // A third Ctrl+Minus at the smallest size keeps 13, 13, 11; the next Ctrl+Plus gives
        // normal again, so no hidden lower step was taken.
        QTest::keyClick(m_window.get(), Qt::Key_Minus, Qt::ControlModifier); // stays at the smallest
        QTest::keyClick(m_window.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTRY_COMPARE(messageFontSizes(), (QList<int>{15, 15, 13}));
        QTest::keyClick(m_window.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTRY_COMPARE(messageFontSizes(), (QList<int>{18, 18, 16}));
        QTest::keyClick(m_window.get(), Qt::Key_0, Qt::ControlModifier);
        QTRY_COMPARE(messageFontSizes(), (QList<int>{15, 15, 13}));
        // The page shows the size the keys chose.
        QCOMPARE(DeviceSettings::instance().textSize(), QString("normal"));
        // The choice picked by keys must also show as current in the page's own option.
        QTRY_COMPARE(findItem(m_window->contentItem(), "choice_settingsTextSize_normal")->property("current").toBool(), true);
    }

    void sendKeyDecidesWhatReturnDoes_data()
    {
        QTest::addColumn<QString>("sendKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("sends");
        QTest::newRow("enter: Return sends") << "enter" << int(Qt::NoModifier) << true;
        QTest::newRow("enter: Shift+Return new line") << "enter" << int(Qt::ShiftModifier) << false;
        QTest::newRow("ctrlEnter: Return new line") << "ctrlEnter" << int(Qt::NoModifier) << false;
        QTest::newRow("ctrlEnter: Ctrl+Return sends") << "ctrlEnter" << int(Qt::ControlModifier) << true;
        QTest::newRow("ctrlEnter: Shift+Return new line") << "ctrlEnter" << int(Qt::ShiftModifier) << false;
    }

    void sendKeyDecidesWhatReturnDoes()
    {
        QFETCH(QString, sendKey);
        QFETCH(int, modifiers);
        QFETCH(bool, sends);
        QVERIFY(showChatBesideSettings());
        // The other value is picked first, so picking the wanted one is a real change even when it
        // was already stored.
        QVERIFY(clickChoice("settingsSendKey", sendKey == "enter" ? "ctrlEnter" : "enter")); // from the other one
        QVERIFY(clickChoice("settingsSendKey", sendKey));
        QTRY_COMPARE(DeviceSettings::instance().sendKey(), sendKey);

        // A sent message leaves the input empty; a new line leaves "hi" followed by a line break.
        QCOMPARE(pressReturnAfterTyping("hi", Qt::KeyboardModifiers(modifiers)), sends ? QString() : QString("hi\n"));
        // A send shows up as a request whose target ends with the chat stream path.
        if (sends)
            QTRY_VERIFY(!m_service.requests().isEmpty() && m_service.requests().constLast().target.endsWith("/stream/chat"));
    }

    void choicesSurviveSignOutAndRestart()
    {
        QVERIFY(showChatBesideSettings());
        QVERIFY(clickChoice("settingsTheme", "dark"));
        QVERIFY(clickChoice("settingsLanguage", "zh"));
        QVERIFY(clickChoice("settingsTextSize", "large"));
        QVERIFY(clickChoice("settingsSendKey", "ctrlEnter"));
        QVERIFY(clickChoice("settingsContinueChat", "on"));
        QTRY_COMPARE(messageFontSizes(), (QList<int>{18, 18, 16}));
        QVERIFY(DeviceSettings::instance().continuesAfterReopen());

        // Sign-out clears the session's keys, not the device's.
        LoginManager::instance().saveUserId("settings-user");
        LoginManager::instance().saveToken("settings-user");
        bool signedOut = false;
        // logOut finishes through its callback, so the test waits for it before checking the kept
        // choices.
        LoginManager::instance().logOut([&signedOut] { signedOut = true; });
        QTRY_VERIFY(signedOut);
        QVERIFY(!LoginManager::instance().isUserLogin());
        QVERIFY(ThemeHost::instance().isDark());
        QCOMPARE(NorvoLocalManager::of().languageCode(), QString("zh"));
        QCOMPARE(messageFontSizes(), (QList<int>{18, 18, 16}));

        // A restart: the store is read again from its file and the application starts afresh.
        m_window.reset();
        QVERIFY(CacheManager::instance().prefs()->flush());
        CacheManager::instance().initCache(m_home.filePath("preferences.ini"));
        // Language and theme are forced to what a fresh start would have, English and light, so
        // LanguageChoice::apply and the store must bring back zh and dark.
        NorvoLocalManager::of().setLanguageCode("en");
        LanguageCode::set("en");
        ThemeHost::instance().initialise(NorvoTheme::Mode::light); // the platform is light
        QVERIFY(!LoginManager::instance().isUserLogin());
        LanguageChoice::apply();
        QVERIFY(ThemeHost::instance().isDark());
        QCOMPARE(LanguageCode::current(), QString("zh"));

        QVERIFY(showChatBesideSettings());
        QCOMPARE(textsShowing(m_window->contentItem(), catalogueText("zh", "aboutTitle")).size(), 1);
        QCOMPARE(messageFontSizes(), (QList<int>{18, 18, 16}));
        // The kept ctrlEnter choice makes a plain Return add a new line after the restart.
        QCOMPARE(pressReturnAfterTyping("ok", Qt::NoModifier), QString("ok\n"));
        // Each choice row must show as current the value picked before sign-out.
        for (const char *row : {"settingsTheme", "settingsLanguage", "settingsTextSize", "settingsSendKey", "settingsContinueChat"}) {
            const QVariantMap shown = choiceRow(row);
            QCOMPARE(shown.value("current").toString(),
                     QString(QMap<QString, QString>{{"settingsTheme", "dark"}, {"settingsLanguage", "zh"},
                                                    {"settingsTextSize", "large"}, {"settingsSendKey", "ctrlEnter"},
                                                    {"settingsContinueChat", "on"}}
                                 .value(row)));
        }
        QVERIFY(DeviceSettings::instance().continuesAfterReopen());
        // Continue-chat is turned off again, and the call must report success.
        QVERIFY(DeviceSettings::instance().setContinueChat("off"));
    }


    // The OpenAI-compatible server's address, typed into the page's own field: a refused address
    // says why and changes nothing, an address where a server answers is taken, and the reset
    // control goes back to the default. With NORVO_SCREENSHOT_DIR set, the section is saved there.
    void viewAddressField()
    {
        FakeNorvoService server;
        // Every request gets a 401; the test shows such a reply still counts as a server being
        // there.
        server.setHandler([](const ReceivedRequest &) { return FakeReply::raw(401, R"({"error":{"message":"key"}})"); });
        Platform::instance().overrideOperatingSystem("linux");
        Platform::instance().overrideWindowSize(QSize(1080, 720));
        QVERIFY(XRouter::router().push("settingName"));
        QQuickItem *page = showPage(QSize(1080, 720), XRouter::router().viewPages().last().toMap().value("properties").toMap());
        QVERIFY(page);
        QQuickItem *field = findItem(page, "serverAddressField");
        QQuickItem *apply = findItem(page, "serverAddressApply");
        QQuickItem *error = findItem(page, "serverAddressError");
        QQuickItem *inUse = findItem(page, "serverAddressInUse");
        QQuickItem *reset = findItem(page, "serverAddressReset");
        QVERIFY(field && apply && error && inUse && reset);
        const QString defaultAddress = OpenAiServer::defaultBaseUrl();
        QCOMPARE(field->property("text").toString(), defaultAddress);
        QCOMPARE(inUse->property("text").toString(), QStringLiteral("In use: %1 (default)").arg(defaultAddress));
        QVERIFY(!reset->isVisible());
        QVERIFY(!error->isVisible());

        // Ctrl+A selects the field's text so the typed characters replace it; each character is
        // clicked as a Latin-1 key.
        const auto typeAddress = [&](const QString &address) {
            QVERIFY(clickVisible(page, field));
            QTRY_VERIFY(field->hasActiveFocus());
            QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
            for (const QChar character : address)
                QTest::keyClick(m_window.get(), character.toLatin1());
            QCOMPARE(field->property("text").toString(), address);
        };

        // A scheme other than http is refused: the error shows, the typed text stays for
        // correction and the default stays in use.
        typeAddress("ftp://llm.example.org");
        QVERIFY(clickVisible(page, apply));
        QVERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(), NorvoLocalManager::of().serverAddressNotHttp());
        QCOMPARE(field->property("text").toString(), QString("ftp://llm.example.org")); // left to correct
        QVERIFY(OpenAiServer::isDefault());
        saveScreenshot("settings-address-refused.png");

        // Enter in the field applies it too; the key is not needed to find that a server is there.
        const QString local = QStringLiteral("http://localhost:%1").arg(server.port());
        typeAddress(local);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        // Applying checks the address with a request while a loading indicator shows, so both are
        // polled, the address with a longer limit.
        QTRY_VERIFY_WITH_TIMEOUT(OpenAiServer::baseUrl() == local, 15000);
        QTRY_VERIFY(!XLoading::isShowing());
        QVERIFY(!error->isVisible());
        QCOMPARE(inUse->property("text").toString(), QStringLiteral("In use: %1").arg(local));
        QVERIFY(reset->isVisible());
        // Exactly one request was made, the models listing, which is how the page finds a server
        // there.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, QByteArray("/v1/models"));
        saveScreenshot("settings-address.png");

        // Reset puts the default back into use and into the field, and hides itself.
        QVERIFY(clickVisible(page, reset));
        QVERIFY(OpenAiServer::isDefault());
        QCOMPARE(field->property("text").toString(), defaultAddress);
        QVERIFY(!reset->isVisible());
    }


private:
    bool showChatBesideSettings()
    {
        // Android with a 460-wide window gives the phone-style layout the inline scene is meant
        // for.
        Platform::instance().overrideOperatingSystem("android");
        Platform::instance().overrideWindowSize(QSizeF(460, 800));
        QQmlComponent component(&m_engine);
        component.setData(chatBesideSettingsQml, QUrl("qrc:/tst_settings/ChatBesideSettings.qml"));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!m_window) {
            qWarning() << component.errorString();
            return false;
        }
        // Activation is asked for so key clicks and keyboard shortcuts reach the window.
        m_window->requestActivate();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    // Clicks the option as a user would, and waits until its row shows it as the choice. A choice
    // rebuilds the rows, which the next frame places, so the option is looked up afresh.
    bool clickChoice(const QString &row, const QString &value)
    {
        // Options are named "choice_<row>_<value>".
        const QString name = "choice_" + row + "_" + value;
        QQuickItem *page = findItem(m_window->contentItem(), "settingsSurface");
        // Lookup and click share one wait: a choice can rebuild the rows, clickVisible returns
        // false when its item goes away, and the next poll finds the new one.
        if (!QTest::qWaitFor([&] { return findItem(page, name) && clickVisible(page, findItem(page, name)); }))
            return false;
        // Done only when the row's view reports the value as current; false when the wait times
        // out.
        return QTest::qWaitFor([&] { return choiceRow(row).value("current").toString() == value; });
    }

    // The row of the page's choice section as its view holds it.
    QVariantMap choiceRow(const QString &row)
    {
        QQuickItem *item = findItem(m_window->contentItem(), "choiceRow_" + row);
        // An empty map when the row is absent, so its "current" reads as an empty string and no
        // value matches.
        return item ? item->property("choice").toMap() : QVariantMap();
    }

    // The message text item that shows `text` (the reply's Markdown block or the question).
    QQuickItem *messageText(const QString &text)
    {
        QQuickItem *chat = findItem(m_window->contentItem(), "chatScreen");
        // Breadth-first; the first visible QQuickTextEdit whose text contains `text` wins, and
        // containing is needed because the reply's text also holds its code block.
        QList<QQuickItem *> pending{chat};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->isVisible() && item->inherits("QQuickTextEdit")
                && item->property("text").toString().contains(text))
                return item;
            pending << item->childItems();
        }
        return nullptr;
    }

    // The pixel sizes of the reply's text, the question's text and the reply's code.
    QList<int> messageFontSizes()
    {
        QList<int> sizes;
        for (const QString &text : {QString("Agent reply text"), QString("User question text"), QString("int x = 1;")}) {
            QQuickItem *item = messageText(text);
            // A missing item gives -1, so a comparison with the expected sizes fails instead of
            // crashing.
            sizes << (item ? item->property("font").value<QFont>().pixelSize() : -1);
        }
        return sizes;
    }

    // Clicks into the chat's input, types `text` and presses Return with `modifiers`; the input's
    // text afterwards.
    QString pressReturnAfterTyping(const QString &text, Qt::KeyboardModifiers modifiers)
    {
        QQuickItem *input = findItem(m_window->contentItem(), "input");
        if (!input)
            return QStringLiteral("<no input>");
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          input->mapToScene(QPointF(input->width() / 2, input->height() / 2)).toPoint());
        // Typing is only meaningful once the input holds focus; the markers in angle brackets make
        // a failed setup show in the comparison.
        if (!QTest::qWaitFor([input] { return input->hasActiveFocus(); }))
            return QStringLiteral("<no focus>");
        // The chat keeps its draft: what an earlier press left in the box goes first.
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_Backspace);
        for (const QChar c : text)
            QTest::keyClick(m_window.get(), c.toLatin1());
        QTest::keyClick(m_window.get(), Qt::Key_Return, modifiers);
        // Read right after the key click, which Qt Test delivers before returning.
        return input->property("text").toString();
    }

    // The `languageCode` header of the next request to the service.
    QByteArray nextRequestLanguage()
    {
        // The recorded requests are cleared so the last one is the appConfig request made here.
        m_service.clearRequests();
        bool answered = false;
        Api::appConfig([&answered](auto) { answered = true; });
        if (!QTest::qWaitFor([&answered] { return answered; }) || m_service.requests().isEmpty())
            return "<no request>";
        return m_service.requests().constLast().header("languageCode").value_or("<none>");
    }

    void saveScreenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("NORVO_SCREENSHOT_DIR");
        // A screenshot is saved only when the variable names a folder that exists or can be made.
        if (!folder.isEmpty() && QDir().mkpath(folder))
            m_window->grabWindow().save(QDir(folder).filePath(name));
    }

    // Builds the page with its route's properties in a window of `size`, as the router view would.
    QQuickItem *showPage(QSize size, const QVariantMap &properties)
    {
        QQmlComponent windowComponent(&m_engine);
        windowComponent.setData(R"(
            import QtQuick
            import QtQuick.Controls
            ApplicationWindow { visible: true }
        )", QUrl("qrc:/tst_settings/Window.qml"));
        // A bare window is made first; the page is created separately with the route's initial
        // properties, as the router view would.
        m_window.reset(qobject_cast<QQuickWindow *>(windowComponent.create()));
        if (!m_window)
            return nullptr;
        m_window->resize(size);
        QQmlComponent pageComponent(&m_engine, QUrl("qrc:/Norvo/ChatSettingPage.qml"));
        auto *page = qobject_cast<QQuickItem *>(pageComponent.createWithInitialProperties(properties));
        if (!page) {
            qWarning() << pageComponent.errorString();
            return nullptr;
        }
        // setParent ties the page's lifetime to the window, and setParentItem puts it on screen.
        page->setParent(m_window.get());
        page->setParentItem(m_window->contentItem());
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        // The size is given after the window is exposed, so the page lays out at the window's
        // size.
        page->setSize(QSizeF(size));
        return page;
    }

    // Turns the mouse wheel over the page until `item` is in view, waits until the page rests with
    // `item` drawn on top at its centre, and clicks it there. False when `item` went away first.
    bool clickVisible(QQuickItem *page, QQuickItem *item)
    {
        QQuickItem *scroller = findItem(page, "settingsScroller");
        // The QPointer lets the wait notice that a rebuild deleted the item while the page was
        // scrolling.
        const QPointer<QQuickItem> target(item);
        const bool shown = QTest::qWaitFor([&] {
            if (!target)
                return true; // gone with a rebuild: the caller looks again
            // Positions are only measured once the scroller has stopped moving, so a wheel turn
            // has taken full effect.
            if (scroller->property("moving").toBool())
                return false;
            const qreal top = scroller->mapFromItem(target, QPointF()).y();
            const qreal bottom = top + target->height();
            // Only items inside the scroller are wheeled: an item above the top turns the wheel by
            // +1, one below the bottom by -1, and each turn gets a timestamp 100 later than the
            // last.
            if (scroller->isAncestorOf(target) && (bottom > scroller->height() || top < 0)) {
                OffscreenQuickWindow::turnWheel(scroller, top < 0 ? 1 : -1, m_wheelStamp += 100);
                return false;
            }
            // Done when nothing else is drawn over the item's centre, so the click lands on it.
            return OffscreenQuickWindow::isOnTop(target);
        });
        // False when the wait timed out or the item went away, in which case nothing is clicked.
        if (!shown || !target)
            return false;
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        return true;
    }

    QTemporaryDir m_home;
    FakeNorvoService m_service;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Kept across calls so wheel timestamps keep increasing for the whole test.
    ulong m_wheelStamp = 0;
    // What the replaced URL opener received, in order; cleared by init.
    QStringList m_opened;
    // Method name and "url" argument of each call the host channel received; cleared by init.
    QList<QPair<QString, QString>> m_channelCalls;
};

QTEST_MAIN(SettingsPageTest)
#include "tst_settings.moc"
