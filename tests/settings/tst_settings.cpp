#include "pages/settings/ChatSettingPageState.h"

#include "FakeNorvoService.h"

#include "channel/ChannelMessenger.h"
#include "channel/NativeChannel.h"
#include "network/OpenAiServer.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ShellSetup.h"
#include "shell/ThemeHost.h"
#include "shell/UrlLauncher.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"
#include "startup/CacheManager.h"
#include "startup/Platform.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QDir>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

void qml_register_types_Norvo();

namespace {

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
    int rows = root->objectName().startsWith(QLatin1String("settingRow_")) && root->isVisible() ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        rows += countRows(child);
    return rows;
}

const char pagesBase[] = "http://127.0.0.1:9/hosted/"; // a trailing slash the page must not double

} // namespace

// What the settings page offers on each platform and what each row opens. Nothing leaves the
// machine: the system opener and the host's channel are replaced by recorders.
class SettingsPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("NORVO_PAGES_URL", pagesBase);
        CacheManager::instance().initCache(m_home.filePath("preferences.ini"));
        QVERIFY(ShellSetup::loadTexts());
        NorvoLocalManager::of().setLanguageCode("en");
        ShellSetup::setStyle();
        qml_register_types_Norvo();
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        ShellSetup::prepareEngine(m_engine);
    }

    void init()
    {
        m_opened.clear();
        m_channelCalls.clear();
        UrlLauncher::setOpener([this](const QUrl &url) {
            m_opened.append(url.toString());
            return true;
        });
        ChannelMessenger::instance().setMethodCallHandler(
            NativeChannel::methodChannelName,
            [this](const QString &method, const QVariant &arguments, const MethodReply &) {
                m_channelCalls.append({method, arguments.toMap().value("url").toString()});
            });
        XRouter::router().resetForTesting();
    }

    void cleanup()
    {
        m_window.reset();
        UrlLauncher::setOpener({});
        ChannelMessenger::instance().setMethodCallHandler(NativeChannel::methodChannelName, {});
        Platform::instance().resetOverrides();
        XRouter::router().resetForTesting();
    }

    void rowsPerPlatform_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QStringList>("community");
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
        const QString terms = "http://127.0.0.1:9/hosted/policy.txt/terms-norvo.htm";
        const QString privacy = "http://127.0.0.1:9/hosted/policy.txt/privacy-norvo.htm";
        QTest::newRow("linux telegram") << "linux" << "aboutSocialTel" << "opener" << "https://t.me/norvo";
        QTest::newRow("linux mail") << "linux" << "aboutSendFeedbackMail" << "opener" << "mailto:feedback@norvo.app";
        QTest::newRow("linux terms") << "linux" << "chargeTerms" << "opener" << terms;
        QTest::newRow("windows privacy") << "windows" << "chargePrivacyPolicy" << "opener" << privacy;
        QTest::newRow("ios qq") << "ios" << "aboutSocialQQ" << "opener" << "https://qm.qq.com/norvo";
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
            QTRY_COMPARE(m_channelCalls.size(), 1);
            QCOMPARE(m_channelCalls.first(), (QPair<QString, QString>("launchUrl", address)));
            QVERIFY(m_opened.isEmpty());
        } else {
            QCOMPARE(XRouter::router().pages().last().name, QString("web"));
            const QVariantMap params = XRouter::router().pages().last().params;
            QCOMPARE(params.value("url").toString(), address);
            QCOMPARE(params.value("title").toString(), NorvoLocalManager::of().text(row));
            QVERIFY(!params.value("title").toString().isEmpty());
            QVERIFY(m_opened.isEmpty());
        }
        QTest::qWait(0);
        QVERIFY(way == "channel" || m_channelCalls.isEmpty());
    }

    void rowsOfOtherPlatformsOpenNothing()
    {
        Platform::instance().overrideOperatingSystem("linux");
        ChatSettingPageState page;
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
        ChatSettingPageState::launchUrl(QString());
        ChatSettingPageState::launchUrl("https://example.test/"); // a marker that the channel is served
        QTRY_COMPARE(m_channelCalls.size() + m_opened.size(), 1);
        QCOMPARE(m_opened.value(0, m_channelCalls.value(0).second), QString("https://example.test/"));
    }

    // The view: rows per layout, a tap on a row runs it, the back control closes the page.
    void viewRowsRunTheirActions_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("panel");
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
        QVERIFY(XRouter::router().push("settingName"));
        const QVariantMap view = XRouter::router().viewPages().last().toMap();
        QCOMPARE(view.value("source").toUrl(), QUrl("qrc:/Norvo/ChatSettingPage.qml"));
        QQuickItem *page = showPage(size, view.value("properties").toMap());
        QVERIFY(page);

        QCOMPARE(countRows(page), rows);
        QQuickItem *surface = findItem(page, "settingsSurface");
        QVERIFY(surface);
        QCOMPARE(qRound(surface->width()), panel ? qRound(size.width() * 0.52) : size.width());
        QCOMPARE(qRound(surface->height()), panel ? qRound(qRound(size.width() * 0.52) * 0.95) : size.height());

        // The legal rows sit at the bottom of the page; a row is reached by scrolling like a user would.
        QQuickItem *mail = findItem(page, "settingRow_aboutSendFeedbackMail");
        QVERIFY(mail);
        QVERIFY(clickVisible(page, mail));
        if (os == "android") {
            QTRY_COMPARE(m_channelCalls.size(), 1);
            QCOMPARE(m_channelCalls.first().second, QString("mailto:feedback@norvo.app"));
        } else {
            QCOMPARE(m_opened, QStringList{"mailto:feedback@norvo.app"});
        }

        const int depth = XRouter::router().depth();
        QQuickItem *back = findItem(page, "backControl");
        QVERIFY(back);
        QVERIFY(clickVisible(page, back));
        QCOMPARE(XRouter::router().depth(), depth - 1);
    }

    // The OpenAI-compatible server's address, typed into the page's own field: a refused address
    // says why and changes nothing, an address where a server answers is taken, and the reset
    // control goes back to the default. With NORVO_SCREENSHOT_DIR set, the section is saved there.
    void viewAddressField()
    {
        FakeNorvoService server;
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

        const auto typeAddress = [&](const QString &address) {
            QVERIFY(clickVisible(page, field));
            QTRY_VERIFY(field->hasActiveFocus());
            QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
            for (const QChar character : address)
                QTest::keyClick(m_window.get(), character.toLatin1());
            QCOMPARE(field->property("text").toString(), address);
        };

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
        QTRY_VERIFY_WITH_TIMEOUT(OpenAiServer::baseUrl() == local, 15000);
        QTRY_VERIFY(!XLoading::isShowing());
        QVERIFY(!error->isVisible());
        QCOMPARE(inUse->property("text").toString(), QStringLiteral("In use: %1").arg(local));
        QVERIFY(reset->isVisible());
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, QByteArray("/v1/models"));
        saveScreenshot("settings-address.png");

        QVERIFY(clickVisible(page, reset));
        QVERIFY(OpenAiServer::isDefault());
        QCOMPARE(field->property("text").toString(), defaultAddress);
        QVERIFY(!reset->isVisible());
    }

private:
    void saveScreenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("NORVO_SCREENSHOT_DIR");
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
        page->setParent(m_window.get());
        page->setParentItem(m_window->contentItem());
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        page->setSize(QSizeF(size));
        return page;
    }

    // Scrolls the page until `item` is inside the window, then clicks its centre.
    bool clickVisible(QQuickItem *page, QQuickItem *item)
    {
        QQuickItem *scroller = findItem(page, "settingsScroller");
        const QPointF inScroller = scroller->mapFromItem(item, QPointF(0, item->height()));
        if (inScroller.y() > scroller->height())
            scroller->setProperty("contentY", scroller->property("contentY").toReal() + inScroller.y() - scroller->height());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        if (!QRectF(QPointF(), m_window->size()).contains(centre))
            return false;
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    QTemporaryDir m_home;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QStringList m_opened;
    QList<QPair<QString, QString>> m_channelCalls;
};

QTEST_MAIN(SettingsPageTest)
#include "tst_settings.moc"
