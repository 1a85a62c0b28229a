// The desktop home's split view as a user meets it: the divider dragged to either end, the list
// collapsed to the rail (toggle and Ctrl+B), a window narrower than the minimum; in each, no
// control of a title bar overlaps another and every pane keeps its room.

#include "FakeNorvoService.h"
#include "OffscreenQuickWindow.h"

#include "core/CacheManager.h"
#include "core/DeviceSettings.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "shell/DesktopHomePageState.h"
#include "shell/ThemeHost.h"
#include "shell/XRouter.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

const char longChatName[] = "A chat with a very long name that cannot fit in any title bar at all";

nlohmann::json chatEntry(const char *id, const char *name)
{
    return {{"chatId", id}, {"chatName", name}, {"promptId", ""}, {"createTime", "2024-01-02 10:00:00"}, {"type", "1"}};
}

// A shown chat name without the zero-width breaks the list puts between its characters.
QString plainName(QString shown)
{
    return shown.remove(QChar(0x200B)).trimmed();
}

QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The visible items named `names` under `root` whose rectangles overlap, as "a/b" pairs; a text
// whose laid-out line is wider than its item counts as overlapping its neighbours too.
QStringList overlaps(QQuickItem *root, const QStringList &names)
{
    QList<QQuickItem *> items;
    QStringList problems;
    for (const QString &name : names) {
        for (QQuickItem *item : OffscreenQuickWindow::findItems(root, name)) {
            if (!item->isVisible() || item->width() <= 0)
                continue;
            items << item;
            if (item->inherits("QQuickText") && item->property("contentWidth").toReal() > item->width() + 0.5)
                problems << name + " overflows";
        }
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        for (qsizetype j = i + 1; j < items.size(); ++j) {
            if (sceneRect(items[i]).intersects(sceneRect(items[j]))) {
                QString pair;
                QDebug(&pair) << items[i]->objectName() << sceneRect(items[i]) << items[j]->objectName()
                              << sceneRect(items[j]);
                problems << pair;
            }
        }
    }
    return problems;
}

// True when `inner` lies inside `outer` (a pixel of rounding allowed).
bool inside(QQuickItem *inner, QQuickItem *outer)
{
    return sceneRect(outer).adjusted(-1, -1, 1, 1).contains(sceneRect(inner));
}

} // namespace

class HomeLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("NORVO_SERVICE_URL", m_service.baseUrl().toUtf8());
        CacheManager::instance().initCache(m_home.filePath("preferences.ini"));
        m_service.setReply("syncChatList",
                           FakeReply::ok({{"respCode", "1"},
                                          {"respMsg", ""},
                                          {"timestamp", "t1"},
                                          {"chatList", {chatEntry("c1", longChatName), chatEntry("c2", "Beta"),
                                                        chatEntry("c3", "Gamma")}}}));
        LoginManager::instance().saveUserId("layout-user");
        LoginManager::instance().saveToken("layout-user");
        Platform::instance().overrideOperatingSystem("linux");
    }

    void init()
    {
        CacheManager::instance().prefs()->remove(DeviceSettings::listWidthKey);
        CacheManager::instance().prefs()->remove(DeviceSettings::listCollapsedKey);
    }

    void cleanup()
    {
        m_view.reset();
        ThemeHost::instance().setLight();
    }

    void nothingOverlaps_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("1080, divider at its left end, %s", theme) << 1080 << "dragLeft" << dark;
            QTest::addRow("1080, divider at its right end, %s", theme) << 1080 << "dragRight" << dark;
            QTest::addRow("1080, collapsed by the toggle, %s", theme) << 1080 << "toggle" << dark;
            QTest::addRow("1920, divider at its right end, %s", theme) << 1920 << "dragRight" << dark;
            QTest::addRow("700, collapsed by itself, %s", theme) << 700 << "none" << dark;
        }
    }

    void nothingOverlaps()
    {
        QFETCH(int, windowWidth);
        QFETCH(QString, action);
        QFETCH(bool, dark);
        dark ? ThemeHost::instance().setDark() : ThemeHost::instance().setLight();
        QVERIFY(showHomeWithLongChat(windowWidth));

        if (action == "dragLeft")
            dragDividerTo(0);
        else if (action == "dragRight")
            dragDividerTo(windowWidth);
        else if (action == "toggle")
            m_view->click(m_view->waitForItem("listToggle"));

        QQuickItem *list = m_view->findItem("listPane");
        QQuickItem *chat = m_view->findItem("chatPane");
        const bool rail = action == "toggle" || windowWidth < 722;
        if (rail) {
            QTRY_COMPARE(qRound(list->width()), int(DesktopHomePageState::railWidth));
        } else if (action == "dragLeft") {
            QTRY_COMPARE(qRound(list->width()), int(DesktopHomePageState::listMinimumWidth));
        } else {
            QTRY_COMPARE(qRound(chat->width()), int(DesktopHomePageState::chatMinimumWidth));
        }
        QTRY_COMPARE(qRound(list->width() + chat->width()) + 2, windowWidth);

        // The list's title bar and the chat's title bar: each control apart from the others and
        // inside its own pane; the long chat name elided.
        const auto problems = [&] {
            return overlaps(list, {"listToggle", "title", "addButton", "chatTile"})
                + overlaps(chat, {"backButton", "chatTitle", "clearButton"});
        };
        QTRY_VERIFY2(problems().isEmpty(), qPrintable(problems().join(", "))); // once laid out
        for (const char *name : {"listToggle", "title", "addButton"}) {
            QQuickItem *item = OffscreenQuickWindow::findItem(list, name);
            QVERIFY(item);
            QTRY_VERIFY2(!item->isVisible() || inside(item, list), name);
        }
        for (const char *name : {"chatTitle", "clearButton"}) {
            QQuickItem *item = OffscreenQuickWindow::findItem(chat, name);
            QVERIFY2(item && item->isVisible(), name);
            QTRY_VERIFY2(inside(item, chat), name);
        }
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join(", "))); // and it stays so
        QQuickItem *chatTitle = OffscreenQuickWindow::findItem(chat, "chatTitle");
        QCOMPARE(plainName(chatTitle->property("text").toString()), QString(longChatName));
        // Elided where the pane is too narrow for the whole name.
        QVERIFY(chatTitle->property("truncated").toBool() || chat->width() > 900);

        // The rail: one tile per chat with its first letter, and no tab bar.
        QQuickItem *tabBar = OffscreenQuickWindow::findItem(list, "tab0");
        QCOMPARE(tabBar->isVisible(), !rail);
        if (rail) {
            QList<QQuickItem *> tiles;
            for (QQuickItem *tile : OffscreenQuickWindow::findItems(list, "chatTile")) {
                if (tile->isVisible())
                    tiles << tile;
            }
            QCOMPARE(tiles.size(), 3);
            QVERIFY(inside(tiles.first(), list));
            QQuickItem *toggle = OffscreenQuickWindow::findItem(list, "listToggle");
            QTRY_COMPARE(toggle->property("enabled").toBool(), windowWidth >= 722);
        }
        saveScreenshot(QStringLiteral("home-%1-%2-%3").arg(windowWidth).arg(action, dark ? "dark" : "light"));
    }

    void addButtonDrawsAPlus_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // The list's add button shows a thin plus: one column and one row of the button drawn in a
    // colour that stands out from the title bar's, and little else.
    void addButtonDrawsAPlus()
    {
        QFETCH(bool, dark);
        dark ? ThemeHost::instance().setDark() : ThemeHost::instance().setLight();
        QVERIFY(showHomeWithLongChat(1080));
        QQuickItem *button = m_view->waitForItem("addButton");
        QVERIFY(button);
        QTRY_VERIFY(OffscreenQuickWindow::isShown(button) && button->width() > 20);
        const QRect area = button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).toRect();
        Marks marks;
        QTRY_VERIFY_WITH_TIMEOUT((marks = marksOn(m_view->window()->grabWindow().copy(area))).longestColumn >= 16
                                     && marks.longestRow >= 16,
                                 5000);
        QVERIFY2(marks.total < 100, qPrintable(QString::number(marks.total))); // two lines, not a filled shape
    }

    void dividerAndCollapseAreRemembered()
    {
        QVERIFY(showHomeWithLongChat(1080));
        dragDividerTo(500);
        QQuickItem *list = m_view->findItem("listPane");
        QTRY_VERIFY(qAbs(list->width() - 500) <= 3);
        const int dragged = qRound(list->width());
        QTRY_COMPARE(DeviceSettings::instance().listWidth(), dragged);

        // Ctrl+B collapses; the next home (a restart builds it afresh) shows the rail.
        QVERIFY(QTest::qWaitForWindowActive(m_view->window()));
        QTest::keyClick(m_view->window(), Qt::Key_B, Qt::ControlModifier);
        QTRY_COMPARE(qRound(list->width()), int(DesktopHomePageState::railWidth));
        QVERIFY(showHomeWithLongChat(1080));
        list = m_view->findItem("listPane");
        QTRY_COMPARE(qRound(list->width()), int(DesktopHomePageState::railWidth));

        // Restored by the rail's toggle: the width dragged before.
        m_view->click(m_view->waitForItem("listToggle"));
        QTRY_COMPARE(qRound(list->width()), dragged);
        QVERIFY(showHomeWithLongChat(1080));
        QTRY_COMPARE(qRound(m_view->findItem("listPane")->width()), dragged);
    }

    void narrowWindowCollapsesUntilItWidens()
    {
        QVERIFY(showHomeWithLongChat(1080));
        QQuickItem *list = m_view->findItem("listPane");
        QTRY_COMPARE(qRound(list->width()), int(DesktopHomePageState::listInitialWidth));
        m_view->window()->resize(700, 720);
        QTRY_COMPARE(qRound(list->width()), int(DesktopHomePageState::railWidth));
        QVERIFY(!DeviceSettings::instance().listCollapsed()); // the window's doing, not the user's
        m_view->window()->resize(1080, 720);
        QTRY_COMPARE(qRound(list->width()), int(DesktopHomePageState::listInitialWidth));
    }

    // The panes' bounds for a window width, a kept divider position and the collapse choice.
    void paneBounds_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<int>("listWidth");
        QTest::addColumn<int>("listMaximum");
        QTest::addColumn<bool>("rail");
        QTest::newRow("nothing kept") << 1080 << 0 << false << 375 << 598 << false;
        QTest::newRow("kept within") << 1080 << 500 << false << 500 << 598 << false;
        QTest::newRow("kept too wide for this window") << 1080 << 900 << false << 598 << 598 << false;
        QTest::newRow("kept too narrow") << 1920 << 100 << false << 240 << 1438 << false;
        QTest::newRow("collapsed") << 1920 << 500 << true << 64 << 64 << true;
        QTest::newRow("just room for both") << 722 << 375 << false << 240 << 240 << false;
        QTest::newRow("no room for both") << 721 << 375 << false << 64 << 64 << true;
    }

    void paneBounds()
    {
        QFETCH(int, available);
        QFETCH(int, kept);
        QFETCH(bool, collapsed);
        QFETCH(int, listWidth);
        QFETCH(int, listMaximum);
        QFETCH(bool, rail);
        if (kept > 0)
            CacheManager::instance().prefs()->setValue(DeviceSettings::listWidthKey, QString::number(kept));
        DeviceSettings::instance().setListCollapsed(collapsed);
        DesktopHomePageState state;
        state.setAvailableWidth(available);
        QCOMPARE(state.listWidth(), listWidth);
        QCOMPARE(state.listMaximum(), listMaximum);
        QCOMPARE(state.railShown(), rail);
        if (!rail)
            QVERIFY(available - 2 - state.listWidth() >= DesktopHomePageState::chatMinimumWidth);
    }

private:
    // A fresh home in a window `width` wide, with the long-named chat open in the right pane.
    bool showHomeWithLongChat(int width)
    {
        m_view.reset();
        Platform::instance().overrideWindowSize(QSizeF(width, 720));
        XRouter::router().go("home");
        m_view = std::make_unique<OffscreenQuickWindow>(QSize(width, 720));
        if (!m_view->load()) {
            qWarning() << m_view->errorText();
            return false;
        }
        m_view->window()->requestActivate();
        QQuickItem *row = nullptr;
        const bool listed = QTest::qWaitFor([&] {
            for (QQuickItem *candidate : OffscreenQuickWindow::findItems(m_view->contentItem(), "chatRow")) {
                if (candidate->isVisible() && plainName(candidate->property("chatName").toString()) == longChatName)
                    row = candidate;
            }
            return row != nullptr;
        });
        if (!listed) {
            QStringList shown;
            for (QQuickItem *candidate : OffscreenQuickWindow::findItems(m_view->contentItem(), "chatRow"))
                shown << candidate->property("chatName").toString();
            qWarning() << "chat rows shown:" << shown << "requests:" << m_service.requests().size();
            return false;
        }
        m_view->click(row);
        return m_view->waitForItem("chatTitle") != nullptr;
    }

    // Drags the split view's divider to `x` of the window, as a user would with the mouse.
    void dragDividerTo(int x)
    {
        QQuickItem *handle = m_view->waitForItem("splitHandle");
        QVERIFY(handle);
        QPoint at = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QQuickWindow *window = m_view->window();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        x = std::clamp(x, 0, window->width() - 1);
        const int step = x < at.x() ? -20 : 20;
        while (qAbs(x - at.x()) > qAbs(step)) {
            at.rx() += step;
            QTest::mouseMove(window, at);
        }
        at.setX(x);
        QTest::mouseMove(window, at);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    }

    // The pixels of `frame` that stand out from its top left corner's colour: the longest column
    // and row of them, and how many there are.
    struct Marks {
        int longestColumn = 0;
        int longestRow = 0;
        int total = 0;
    };
    static Marks marksOn(const QImage &frame)
    {
        const int background = frame.pixelColor(1, 1).lightness();
        std::vector<int> columns(frame.width()), rows(frame.height());
        Marks marks;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                if (qAbs(frame.pixelColor(x, y).lightness() - background) > 100) {
                    ++columns[x];
                    ++rows[y];
                    ++marks.total;
                }
            }
        }
        marks.longestColumn = columns.empty() ? 0 : *std::max_element(columns.begin(), columns.end());
        marks.longestRow = rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end());
        return marks;
    }

    // Keeps a grab for a look when NORVO_SCREENSHOT_DIR names a folder.
    void saveScreenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("NORVO_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QVERIFY(m_view->window()->grabWindow().save(folder + "/" + name + ".png"));
    }

    QTemporaryDir m_home;
    FakeNorvoService m_service;
    std::unique_ptr<OffscreenQuickWindow> m_view;
};

QTEST_MAIN(HomeLayoutTest)
#include "tst_home_layout.moc"
