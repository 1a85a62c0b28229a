/*
 * Tests the event bus and the event manager's navigation helpers. `EventBus::post` only queues an
 * event: listeners run later, from the event loop, in posting order. The listeners that receive an
 * event are fixed when it is posted, but a listener cancelled or destroyed before delivery gets
 * nothing. The last two tests use process-wide objects: the bus from `EventBusUtil`, the
 * `Platform` operating-system override, the `UrlLauncher` opener and the `XRouter` page stack.
 */
#include "core/Platform.h"
#include "core/UrlLauncher.h"
#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "event/EventManager.h"
#include "shell/XRouter.h"

#include <QElapsedTimer>
#include <QTest>

class EventTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // `Platform`, `UrlLauncher` and `XRouter` outlive each test, so an override or a pushed
        // page left behind would change the next test's result.
        Platform::instance().resetOverrides();
        UrlLauncher::setOpener({});
        XRouter::router().resetForTesting();
    }

    void postDeliversLaterInOrder()
    {
        EventBus bus;
        QObject screen;
        QStringList heard;
        bus.on<TabBarSelectEvent>(&screen, [&](const TabBarSelectEvent &event) {
            heard << QStringLiteral("tab %1").arg(event.currentIndex);
        });
        bus.on<LoginEvent>(&screen, [&](const LoginEvent &event) {
            heard << QStringLiteral("login %1").arg(event.loginStatus);
        });

        bus.post(TabBarSelectEvent(2));
        bus.post(LoginEvent(false));
        bus.post(TabBarSelectEvent(0));
        // This runs right after the three posts, yet it comes first in the expected list, which
        // proves `post` does not call listeners itself.
        heard << QStringLiteral("poster continues");

        QTRY_COMPARE(heard.size(), 4);
        QCOMPARE(heard, (QStringList{"poster continues", "tab 2", "login 0", "tab 0"}));
    }

    void onlySubscriptionsThatExistedAtPostingHear()
    {
        EventBus bus;
        QObject early;
        QObject late;
        int earlyHeard = 0;
        int lateHeard = 0;
        bus.on<ThemeEvent>(&early, [&](const ThemeEvent &) { ++earlyHeard; });
        bus.post(ThemeEvent(true));
        // `late` subscribes after the first post but before its delivery. It therefore hears only
        // the second post (1), while `early` hears both (2).
        bus.on<ThemeEvent>(&late, [&](const ThemeEvent &) { ++lateHeard; });
        bus.post(ThemeEvent(false));

        QTRY_COMPARE(earlyHeard, 2);
        QCOMPARE(lateHeard, 1);
    }

    void cancelledOrDestroyedListenersHearNothing()
    {
        EventBus bus;
        QObject kept;
        auto gone = std::make_unique<QObject>();
        int keptHeard = 0;
        int cancelledHeard = 0;
        int goneHeard = 0;
        EventSubscription cancelled = bus.on<LoginEvent>(&kept, [&](const LoginEvent &) { ++cancelledHeard; });
        bus.on<LoginEvent>(gone.get(), [&](const LoginEvent &) { ++goneHeard; });
        bus.on<LoginEvent>(&kept, [&](const LoginEvent &) { ++keptHeard; });

        bus.post(LoginEvent(true));
        // Nothing has been delivered yet because the event loop has not run. Both `cancel` and
        // destroying the owner must stop the delivery that is already queued.
        cancelled.cancel(); // after posting, before delivery
        gone.reset();

        QTRY_COMPARE(keptHeard, 1);
        QCOMPARE(cancelledHeard, 0);
        QCOMPARE(goneHeard, 0);
        QVERIFY(!cancelled.isActive());
    }

    void listenersHearOnlyTheirType()
    {
        EventBus bus;
        QObject screen;
        int chatEvents = 0;
        int all = 0;
        // `lastArgs` starts holding a value, so the check at the end proves the `ChatListEvent`
        // listener ran and overwrote it with the default, empty `args`.
        std::optional<QVariantMap> lastArgs = QVariantMap{{"x", "y"}};
        bus.on<ChatListEvent>(&screen, [&](const ChatListEvent &event) {
            ++chatEvents;
            lastArgs = event.args;
        });
        bus.onAll(&screen, [&](const BaseEventModel &) { ++all; });

        bus.post(TimeStartEvent(true));
        bus.post(ChatListEvent());

        QTRY_COMPARE(all, 2);
        QCOMPARE(chatEvents, 1);
        QVERIFY(!lastArgs.has_value());
    }

    void aListenerMayPostWithoutReentering()
    {
        EventBus bus;
        QObject screen;
        QList<int> order;
        bus.on<TabBarCheckEvent>(&screen, [&](const TabBarCheckEvent &event) {
            order << event.selectIndex;
            // A post made from inside a listener is queued rather than delivered on the spot. That
            // gives 1, -1, 2, -2 instead of the nested 1, 2, -2, -1.
            if (event.selectIndex == 1)
                bus.post(TabBarCheckEvent(2));
            order << -event.selectIndex;
        });
        bus.post(TabBarCheckEvent(1));
        QTRY_COMPARE(order.size(), 4);
        QCOMPARE(order, (QList<int>{1, -1, 2, -2}));
    }

    void goCheckPromptComPostsTabThenPromptsAfterTheGap()
    {
        QObject screen;
        QStringList heard;
        QElapsedTimer clock;
        qint64 tabAt = -1;
        qint64 promptsAt = -1;
        // This is the shared bus, not a local one, because `EventManager` posts to it. The
        // listeners are owned by the local `screen`, which is destroyed when the test ends.
        EventBus &bus = EventBusUtil::getInstance();
        bus.on<TabBarCheckEvent>(&screen, [&](const TabBarCheckEvent &event) {
            heard << QStringLiteral("tab %1").arg(event.selectIndex);
            tabAt = clock.elapsed();
        });
        bus.on<PromptsCheckEvent>(&screen, [&](const PromptsCheckEvent &event) {
            heard << QStringLiteral("prompts %1").arg(event.selectIndex);
            promptsAt = clock.elapsed();
        });
        clock.start();
        EventManager::goCheckPromptCom();

        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 2, 3000);
        QCOMPARE(heard, (QStringList{"tab 1", "prompts 1"}));
        // The gap is measured between the two listeners' elapsed times. For example, the tab at 3
        // ms and the prompts at 460 ms gives 457, which passes.
        QVERIFY2(promptsAt - tabAt >= 450, qPrintable(QString::number(promptsAt - tabAt)));
    }

    void goWebView_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<bool>("opensRoute");
        QTest::newRow("Android pushes the web route") << "android" << true;
        QTest::newRow("iOS pushes the web route") << "ios" << true;
        QTest::newRow("Windows opens the browser") << "windows" << false;
        QTest::newRow("Linux opens the browser") << "linux" << false;
        QTest::newRow("macOS opens the browser") << "macos" << false;
    }

    void goWebView()
    {
        QFETCH(QString, os);
        QFETCH(bool, opensRoute);
        Platform::instance().overrideOperatingSystem(os);
        QList<QUrl> launched;
        // Replaces real browser launching: the test records each URL and reports success.
        UrlLauncher::setOpener([&](const QUrl &url) {
            launched << url;
            return true;
        });
        // The check is relative to the stack depth before the call, so the result does not depend
        // on which pages are already on the stack.
        const int depth = XRouter::router().depth();

        EventManager::goWebView("https://example.org/terms.htm", "Terms");

        if (opensRoute) {
            QCOMPARE(XRouter::router().depth(), depth + 1);
            const XRouter::Page &top = XRouter::router().pages().last();
            QCOMPARE(top.name, QString("web"));
            QCOMPARE(top.params.value("url").toString(), QString("https://example.org/terms.htm"));
            QCOMPARE(top.params.value("title").toString(), QString("Terms"));
            QVERIFY(launched.isEmpty());
        } else {
            QCOMPARE(XRouter::router().depth(), depth);
            QCOMPARE(launched, QList<QUrl>{QUrl("https://example.org/terms.htm")});
        }
    }
};

QTEST_MAIN(EventTest)
#include "tst_event.moc"
