#include "OffscreenQuickWindow.h"

#include "core/CacheManager.h"
#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

// The overlay views over a phone-sized window: what only the QML side can get wrong.
class ShellViewsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        CacheManager::instance().initCache(m_home.filePath("preferences.ini"));
        QVERIFY2(m_view.load(), qPrintable(m_view.errorText()));
        m_window = m_view.window();
    }

    void cleanup()
    {
        XLoading::hide();
        while (Dialogs::instance().count() > 0)
            Dialogs::instance().closeTop();
    }

    // First in this suite, while nothing has been shown: the overlays that are not part of the
    // first screen are built when first needed (they bring modules that start-up can do without),
    // and then stay.
    void overlaysAreBuiltWhenFirstNeeded()
    {
        for (const char *name : {"loadingDialog", "shortcutsPanel", "saveFileDialog"})
            QVERIFY2(!m_window->findChild<QObject *>(name), name);
        // Shown and hidden within one piece of work (as a chat reading its stored messages does):
        // nothing was ever drawn, and the indicator is not built.
        XLoading::show();
        XLoading::hide();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!XLoading::instance().isNeeded());
        QVERIFY(!m_window->findChild<QObject *>("loadingDialog"));
        // Still shown when the event loop comes back: it is built and opens.
        XLoading::show();
        QObject *loading = nullptr;
        QTRY_VERIFY((loading = m_window->findChild<QObject *>("loadingDialog")));
        QTRY_VERIFY(loading->property("opened").toBool());
        XLoading::hide();
        QTRY_VERIFY(!loading->property("visible").toBool());
        QCOMPARE(m_window->findChild<QObject *>("loadingDialog"), loading);
    }

    void confirmClosesThePanelBeforeTheCallback()
    {
        QObject *panels = m_window->findChild<QObject *>("panels");
        QVERIFY(panels);
        int panelsWhenCalled = -1;
        Dialogs::instance().showAlertDialog("", "Delete this chat?", "Delete", "Cancel", [&] {
            panelsWhenCalled = panels->property("count").toInt();
            Dialogs::instance().showAlertDialog("", "Deleted. Undo?", "Undo", "Close");
        });
        QTRY_COMPARE(panels->property("count").toInt(), 1);
        QQuickItem *alert = m_view.findItem("alertPanel");
        QVERIFY(alert);
        QCOMPARE(alert->property("title").toString(), NorvoLocalManager::of().alertDefaultTitle());

        QPointer<QQuickItem> first = alert;
        QVERIFY(QMetaObject::invokeMethod(alert, "confirmed"));

        QCOMPARE(panelsWhenCalled, 0);
        QTRY_VERIFY(!first); // the first panel's view is gone
        QCOMPARE(panels->property("count").toInt(), 1); // the second panel stays open
        QQuickItem *second = m_view.findItem("alertPanel");
        QVERIFY(second);
        QCOMPARE(second->property("message").toString(), QString("Deleted. Undo?"));
    }

    void routerViewMirrorsTheStack()
    {
        QQuickItem *stack = m_view.findItem("router");
        QVERIFY(stack);
        XRouter &router = XRouter::router();
        router.resetForTesting();
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        router.push("settingName");
        router.push("web", {{"url", ""}}); // closes itself with a toast on this platform
        QTRY_COMPARE(router.depth(), 2);
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        // A plain page (the settings panel on the desktop layout) leaves the screen beneath painted;
        // an opaque one lets the stack hide it.
        const bool plain = router.viewPages().last().toMap().value("kind").toInt() == int(XRouter::PageKind::Plain);
        QQuickItem *below = nullptr;
        QVERIFY(QMetaObject::invokeMethod(stack, "get", Q_RETURN_ARG(QQuickItem *, below), Q_ARG(int, 0)));
        QVERIFY(below);
        QTRY_COMPARE(below->isVisible(), plain);
        auto *top = stack->property("currentItem").value<QQuickItem *>();
        QVERIFY(top);
        QVERIFY(top->property("routeKey").toInt() == router.topRouteKey());
        router.go("home");
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        QTRY_COMPARE(stack->property("busy").toBool(), false);
        top = stack->property("currentItem").value<QQuickItem *>();
        QVERIFY(top);
        QVERIFY(top->property("routeKey").toInt() == router.topRouteKey());
    }

    void twoShowsOneHideLeaveNoIndicator()
    {
        XLoading::show();
        XLoading::show();
        QObject *loading = nullptr;
        QTRY_VERIFY((loading = m_window->findChild<QObject *>("loadingDialog")));
        QTRY_VERIFY(loading->property("opened").toBool());
        XLoading::hide();
        QTRY_VERIFY(!loading->property("visible").toBool());
        QVERIFY(!XLoading::isShowing());
    }

    void emptyToastShowsNothing()
    {
        QQuickItem *plate = m_view.findItem("toastPlate");
        QVERIFY(plate);
        QTRY_VERIFY(!plate->isVisible());
        ToastUtil::show("");
        QVERIFY(!plate->isVisible());
        ToastUtil::show("Copied");
        QTRY_VERIFY(plate->isVisible());
    }

    // A toast shows above every popup, the modal loading indicator included: at its plate the
    // window shows the toast, not the dialog or the indicator's white card.
    void toastDrawsAboveDialogsAndTheLoadingIndicator()
    {
        Dialogs::instance().showAlertDialog("", "Delete this chat?", "Delete", "Cancel");
        QQuickItem *alert = nullptr;
        QTRY_VERIFY((alert = m_view.waitForItem("alertPanel")));
        XLoading::show();
        QObject *loading = nullptr;
        QTRY_VERIFY((loading = m_window->findChild<QObject *>("loadingDialog")));
        QTRY_VERIFY(loading->property("opened").toBool());

        ToastUtil::show("Wrong password");
        QQuickItem *plate = m_view.findItem("toastPlate");
        QVERIFY(plate);
        QTRY_COMPARE(plate->opacity(), 1.0);
        QTRY_VERIFY(m_view.isOnTop(plate));
        QQuickItem *text = m_view.findItem("toastText");
        QVERIFY(m_view.isOnTop(text));
        QCOMPARE(text->property("text").toString(), QString("Wrong password"));
        // Drawn: the plate's dark colour at its left edge, where the indicator's card is white.
        const QImage frame = m_window->grabWindow();
        const QPoint edge = plate->mapToScene(QPointF(4, plate->height() / 2)).toPoint();
        QVERIFY2(frame.pixelColor(edge).lightness() < 60, qPrintable(frame.pixelColor(edge).name()));
    }

    // The toast takes no input: a click on it reaches the control beneath, here a button in a
    // modal dialog.
    void toastLetsClicksThrough()
    {
        OffscreenQuickWindow scene({ 390, 844 });
        QVERIFY2(scene.load(R"(
            import QtQuick
            import QtQuick.Controls
            import Norvo
            ApplicationWindow {
                width: 390; height: 844; visible: true
                Popup {
                    parent: Overlay.overlay
                    modal: true
                    visible: true
                    closePolicy: Popup.NoAutoClose
                    anchors.centerIn: parent
                    width: 300; height: 200
                    MouseArea {
                        objectName: "beneath"
                        anchors.fill: parent
                        property int clicks: 0
                        onClicked: clicks++
                    }
                }
                OverlayHost {}
            }
        )"), qPrintable(scene.errorText()));
        QQuickItem *beneath = nullptr;
        QTRY_VERIFY((beneath = scene.waitForItem("beneath")));
        ToastUtil::show("Copied");
        QQuickItem *plate = OffscreenQuickWindow::findItem(scene.contentItem(), "toastPlate");
        QVERIFY(plate);
        QTRY_COMPARE(plate->opacity(), 1.0);
        QVERIFY(scene.isOnTop(plate));
        scene.click(plate);
        QTRY_COMPARE(beneath->property("clicks").toInt(), 1);
    }

    // The "md" route is an empty page: nothing to read, least of all a class name, and a back
    // control that closes it.
    void markdownRouteIsAnEmptyPageWithBack()
    {
        QQuickItem *stack = m_view.findItem("router");
        QVERIFY(stack);
        XRouter &router = XRouter::router();
        router.resetForTesting();
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        router.push("md", {{"text", "# Heading\n\nSome *text*."}});
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QTRY_COMPARE(stack->property("busy").toBool(), false);
        auto *page = stack->property("currentItem").value<QQuickItem *>();
        QVERIFY(page);
        QStringList texts;
        for (QQuickItem *item : OffscreenQuickWindow::collect(page, "QQuickText")) {
            if (item->isVisible() && !item->property("text").toString().isEmpty())
                texts << item->property("text").toString();
        }
        QVERIFY2(texts.isEmpty(), qPrintable(texts.join(" | ")));
        QQuickItem *back = OffscreenQuickWindow::findItem(page, "backControl");
        QVERIFY(back && back->isVisible());
        QVERIFY(m_view.isOnTop(back));
        m_view.click(back);
        QTRY_COMPARE(router.depth(), 1);
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
    }

    void assetImagesAreMadeAtTheirDrawnSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("logo") << "xlogo" << QSize(19, 19);
        QTest::newRow("tab icon") << "tab_chat" << QSize(26, 22);
        QTest::newRow("send") << "send" << QSize(35, 35);
    }

    // An icon's image is made at the size it is drawn (in the screen's pixels), not larger and
    // scaled down when painted: the tinted copies stay small. It still shows, in its tint.
    void assetImagesAreMadeAtTheirDrawnSize()
    {
        QFETCH(QString, name);
        QFETCH(QSize, drawn);
        OffscreenQuickWindow scene({120, 120});
        QVERIFY2(scene.load(QStringLiteral(R"(
            import QtQuick
            import QtQuick.Controls
            import Norvo
            ApplicationWindow { width: 120; height: 120; visible: true; color: "white"
                LocalAssetImage { objectName: "icon"; x: 10; y: 10; width: %1; height: %2; name: "%3"; tint: "#ff0000" } }
        )").arg(drawn.width()).arg(drawn.height()).arg(name).toUtf8()),
                 qPrintable(scene.errorText()));
        QQuickItem *icon = scene.findItem("icon");
        QVERIFY(icon);
        const QList<QQuickItem *> images = OffscreenQuickWindow::collect(icon, "QQuickImage");
        QCOMPARE(images.size(), 1);
        QQuickItem *image = images.first();
        QTRY_COMPARE(image->property("status").toInt(), 1 /* Image.Ready */);
        const QSize pixels = (QSizeF(drawn) * scene.window()->devicePixelRatio()).toSize();
        const QSize made(image->implicitWidth(), image->implicitHeight());
        // Fitted with its shape kept: one side as drawn, the other not wider.
        QVERIFY2(made.width() <= pixels.width() && made.height() <= pixels.height()
                     && (made.width() == pixels.width() || made.height() == pixels.height()),
                 qPrintable(QStringLiteral("%1x%2").arg(made.width()).arg(made.height())));

        const QImage shot = scene.window()->grabWindow();
        int tinted = 0;
        for (int y = 10; y < 10 + drawn.height(); ++y) {
            for (int x = 10; x < 10 + drawn.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                tinted += pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80;
            }
        }
        QVERIFY2(tinted > drawn.width() * drawn.height() / 20, qPrintable(QString::number(tinted)));
    }

private:
    QTemporaryDir m_home;
    OffscreenQuickWindow m_view { { 390, 844 } };
    QQuickWindow *m_window = nullptr;
};

QTEST_MAIN(ShellViewsTest)
#include "tst_shell_views.moc"
