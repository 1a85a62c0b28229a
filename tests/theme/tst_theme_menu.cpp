#include "core/CacheManager.h"
#include "core/Platform.h"
#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "shell/ShellSetup.h"
#include "shell/ThemeHost.h"
#include "shell/ThemePageState.h"
#include "startup/MyAppState.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

void qml_register_types_Norvo();

// Runs a helper that checks with QVERIFY and stops the test when it failed.
#define RUN_CHECKED(call) \
    do { \
        call; \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)

namespace {

// The visible items under `root` whose class name contains `className` and whose text is `text`.
QQuickItem *findByText(QQuickItem *root, const char *className, const QString &text)
{
    if (root->isVisible() && QByteArray(root->metaObject()->className()).contains(className)
        && root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findByText(child, className, text))
            return found;
    }
    return nullptr;
}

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

QPalette paletteOf(Platform::Brightness brightness)
{
    QPalette palette;
    const bool dark = brightness == Platform::Brightness::dark;
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xF0, 0xF0, 0xF0));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    return palette;
}

} // namespace

// The theme wrapper's "Tools" menu as a user meets it: in the bar at the top of the window (this
// machine's desktop has no global menu bar), its label naming the theme it switches to.
class ThemeMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        CacheManager::instance().initCache(m_home.filePath("preferences.ini"));
        QVERIFY(ShellSetup::loadTexts());
        ShellSetup::setStyle();
        qml_register_types_Norvo();
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        ShellSetup::prepareEngine(m_engine);
        m_systemPalette = QGuiApplication::palette();
        Platform::instance(); // watches the palette from now on
    }

    void init()
    {
        m_quits = 0;
        ThemePageState::setQuitHandler([this] { ++m_quits; });
    }

    void cleanup()
    {
        m_window.reset();
        m_appState.reset();
        ThemePageState::setQuitHandler({});
        Platform::instance().resetOverrides();
        QGuiApplication::setPalette(m_systemPalette);
        QCoreApplication::processEvents();
    }

    void toggleLabelFollowsTheTheme()
    {
        Platform::instance().overrideOperatingSystem("linux");
        ThemeHost::instance().setDark();
        QVERIFY(showWrappedApplication());

        // Dark: the toggle names Light; choosing it switches to light and the label to Dark.
        RUN_CHECKED(chooseFromToolsMenu("Switch Light Theme"));
        QTRY_VERIFY(!ThemeHost::instance().isDark());
        RUN_CHECKED(chooseFromToolsMenu("Switch Dark Theme"));
        QTRY_VERIFY(ThemeHost::instance().isDark());
        QCOMPARE(CacheManager::instance().prefs()->value(ThemeHost::preferenceKey), QString("dark"));
        RUN_CHECKED(chooseFromToolsMenu("Switch Light Theme"));
        QTRY_VERIFY(!ThemeHost::instance().isDark());
    }

    void menuSitsAboveTheApplication()
    {
        Platform::instance().overrideOperatingSystem("linux");
        QVERIFY(showWrappedApplication());
        QQuickItem *bar = findItem(m_window->contentItem(), "windowMenuBar");
        QVERIFY(bar);
        QQuickItem *content = findItem(m_window->contentItem(), "wrappedContent");
        QVERIFY(content);
        QVERIFY(bar->height() > 0);
        QCOMPARE(content->mapToScene(QPointF(0, 0)).y(), bar->height());
        QCOMPARE(content->height(), m_window->height() - bar->height());
    }

    // A theme picked from the menu is the user's choice and holds when the platform's brightness
    // changes; after "follow the system" is chosen again, the application follows the platform.
    void platformBrightnessAppliesOnlyWhileFollowingTheSystem()
    {
        QGuiApplication::setPalette(paletteOf(Platform::Brightness::light));
        QCOMPARE(Platform::instance().brightness(), Platform::Brightness::light);
        Platform::instance().overrideOperatingSystem("linux");
        ThemeHost::instance().setLight();
        m_appState = std::make_unique<MyAppState>(); // hears the platform's brightness
        QVERIFY(showWrappedApplication());

        RUN_CHECKED(chooseFromToolsMenu("Switch Dark Theme"));
        QTRY_VERIFY(ThemeHost::instance().isDark());
        QCOMPARE(ThemeHost::instance().choice(), QString("dark"));

        // The system turns dark and back to light: no theme event, the chosen dark theme stays.
        // A last event of the test's own marks where the bus has got to (it delivers in order).
        QList<bool> delivered;
        QObject listener;
        EventSubscription counting = EventBusUtil::getInstance().on<ThemeEvent>(
            &listener, [&delivered](const ThemeEvent &event) { delivered << event.isDark; });
        QGuiApplication::setPalette(paletteOf(Platform::Brightness::dark));
        QGuiApplication::setPalette(paletteOf(Platform::Brightness::light));
        EventBusUtil::getInstance().post(ThemeEvent(true));
        QTRY_COMPARE(delivered.size(), 1);
        counting.cancel();
        QVERIFY(ThemeHost::instance().isDark());
        QCOMPARE(toggleActionText(), QString("Switch Light Theme"));

        // Following the system again: light now, and dark when the system turns dark.
        QVERIFY(ThemeHost::instance().choose("system"));
        QTRY_VERIFY(!ThemeHost::instance().isDark());
        QTRY_COMPARE(toggleActionText(), QString("Switch Dark Theme"));
        QGuiApplication::setPalette(paletteOf(Platform::Brightness::dark));
        QTRY_VERIFY(ThemeHost::instance().isDark());
        QTRY_COMPARE(toggleActionText(), QString("Switch Light Theme"));
        QGuiApplication::setPalette(paletteOf(Platform::Brightness::light));
        QTRY_VERIFY(!ThemeHost::instance().isDark());
    }

    void quitAsksToCloseTheApplication()
    {
        Platform::instance().overrideOperatingSystem("macos"); // the same menu, wherever it shows
        ThemePageState state;
        QVERIFY(state.hasMenu());
        QCOMPARE(state.toolsMenuLabel(), QString("Tools"));
        QCOMPARE(state.quitLabel(), QString("Quit"));
        state.quit();
        QCOMPARE(m_quits, 1);

        Platform::instance().overrideOperatingSystem("linux");
        QVERIFY(showWrappedApplication());
        RUN_CHECKED(chooseFromToolsMenu("Quit"));
        QTRY_COMPARE(m_quits, 2);
    }

    void noMenuOnWindowsAndPhones_data()
    {
        QTest::addColumn<QString>("os");
        QTest::newRow("windows") << "windows";
        QTest::newRow("android") << "android";
        QTest::newRow("ios") << "ios";
    }

    void noMenuOnWindowsAndPhones()
    {
        QFETCH(QString, os);
        Platform::instance().overrideOperatingSystem(os);
        QVERIFY(showWrappedApplication());
        QVERIFY(!findItem(m_window->contentItem(), "windowMenuBar"));
        QVERIFY(!findByText(m_window->contentItem(), "MenuBarItem", "Tools"));
        QQuickItem *content = findItem(m_window->contentItem(), "wrappedContent");
        QVERIFY(content);
        QCOMPARE(content->mapToScene(QPointF(0, 0)).y(), 0.0);
        ThemePageState state;
        QVERIFY(!state.hasMenu());
        QVERIFY(!state.usesNativeMenuBar());
    }

private:
    bool showWrappedApplication()
    {
        QQmlComponent component(&m_engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Norvo
            ApplicationWindow {
                width: 1080; height: 720; visible: true
                ThemePage {
                    anchors.fill: parent
                    Rectangle { objectName: "wrappedContent"; anchors.fill: parent; color: ThemeHost.colors.backgroundColor }
                }
            }
        )", QUrl("qrc:/tst_theme_menu/Window.qml"));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!m_window) {
            qWarning() << component.errorString();
            return false;
        }
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    QString toggleActionText()
    {
        QQuickItem *bar = findItem(m_window->contentItem(), "windowMenuBar");
        QObject *action = bar ? bar->findChild<QObject *>("themeToggleAction") : nullptr;
        return action ? action->property("text").toString() : QString();
    }

    QQuickItem *findMenuItem(const QString &label)
    {
        return findByText(m_window->contentItem(), "MenuItem", label);
    }

    // Opens "Tools" in the window's menu bar and clicks the item labelled `label`, as a user would.
    void chooseFromToolsMenu(const QString &label)
    {
        QQuickItem *bar = findItem(m_window->contentItem(), "windowMenuBar");
        QVERIFY(bar);
        QQuickItem *tools = findByText(bar, "MenuBarItem", "Tools");
        QVERIFY(tools);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          tools->mapToScene(QPointF(tools->width() / 2, tools->height() / 2)).toPoint());
        QObject *menu = bar->findChild<QObject *>("toolsMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool()); // its opening transition has finished
        QQuickItem *item = findMenuItem(label);
        QVERIFY2(item, qPrintable(label));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        QTRY_VERIFY(!menu->property("visible").toBool());
    }

    QTemporaryDir m_home;
    QQmlEngine m_engine;
    QPalette m_systemPalette;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<MyAppState> m_appState;
    int m_quits = 0;
};

QTEST_MAIN(ThemeMenuTest)
#include "tst_theme_menu.moc"
