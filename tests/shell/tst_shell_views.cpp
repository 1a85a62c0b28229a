#include "OffscreenQuickWindow.h"

#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"
#include "startup/CacheManager.h"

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
        QObject *loading = m_window->findChild<QObject *>("loadingDialog");
        QVERIFY(loading);
        XLoading::show();
        XLoading::show();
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

private:
    QTemporaryDir m_home;
    OffscreenQuickWindow m_view { { 390, 844 } };
    QQuickWindow *m_window = nullptr;
};

QTEST_MAIN(ShellViewsTest)
#include "tst_shell_views.moc"
