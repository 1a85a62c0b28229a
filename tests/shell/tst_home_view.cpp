// The desktop home on screen against a service fake, driven as a user would (clicks, right clicks,
// swipes): what a window activation refreshes, the rows' context menus across a refresh, and the
// swiped delete actions of the prompts list and of the own-key row.

#include "FakeNorvoService.h"
#include "OffscreenQuickWindow.h"

#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "database/PromptProvider.h"
#include "network/models/UserInfoModel.h"
#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QSet>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int serviceWait = 20000; // ms; the machine that runs the suite may be busy
const QSize windowSize(1080, 720);

nlohmann::json chat(const char *id, const char *name, const char *createTime, const char *type = "1")
{
    return {{"chatId", id}, {"chatName", name}, {"promptId", ""}, {"createTime", createTime}, {"type", type}};
}

nlohmann::json prompt(const char *id, const char *title, const char *type = "1")
{
    return {{"promptId", id},     {"promptTitle", title}, {"promptDesc", "About " + std::string(title)},
            {"promptNum", "0"},   {"promptContent", "Be brief."},
            {"type", type},       {"isUsed", "0"}};
}

// A shown text without the break marks the lists put between its characters.
QString plain(const QVariant &text)
{
    return text.toString().remove(QChar(0x200B)).trimmed();
}

} // namespace

class TestHomeView : public QObject {
    Q_OBJECT

private:
    FakeNorvoService service;
    QTemporaryDir documents;
    std::unique_ptr<OffscreenQuickWindow> view;
    // What the fake's synchronisations answer: everything the first time a user asks, afterwards
    // only what was queued since. (Each test signs a new user in; a late request of the previous
    // test's screens still carries the previous user.)
    nlohmann::json allChats = nlohmann::json::array();
    nlohmann::json queuedChats = nlohmann::json::array();
    nlohmann::json allPrompts = nlohmann::json::array();
    nlohmann::json queuedPrompts = nlohmann::json::array();
    QString boundKey;
    QSet<QByteArray> chatsSentTo;
    QSet<QByteArray> promptsSentTo;

    static nlohmann::json changes(const ReceivedRequest &request, const nlohmann::json &all, nlohmann::json &queued,
                                  QSet<QByteArray> &sentTo)
    {
        const QByteArray user = request.header("Token").value_or(QByteArray());
        if (!sentTo.contains(user)) {
            sentTo.insert(user);
            return all;
        }
        nlohmann::json taken = queued;
        queued = nlohmann::json::array();
        return taken;
    }

    FakeReply answer(const ReceivedRequest &request)
    {
        const QString endpoint = request.endpoint();
        if (endpoint == "syncChatList")
            return FakeReply::ok({{"respCode", "1"}, {"respMsg", ""}, {"timestamp", "mark"},
                                  {"chatList", changes(request, allChats, queuedChats, chatsSentTo)}});
        if (endpoint == "syncPrompts")
            return FakeReply::ok({{"respCode", "1"}, {"respMsg", ""}, {"timestamp", "mark"},
                                  {"promptList", changes(request, allPrompts, queuedPrompts, promptsSentTo)}});
        if (endpoint == "getUserInfo")
            return FakeReply::ok({{"leftToken", "1000"}, {"netEmail", "home@example.org"},
                                  {"userBindAppKey", boundKey.toStdString()}, {"userName", "Home"},
                                  {"tokenUseType", "1"}});
        if (endpoint == "getCommunityPrompts")
            return FakeReply::ok({{"promptList", nlohmann::json::array()}});
        if (endpoint == "addOrDeleteAppKey")
            boundKey.clear();
        // As the service does, the next synchronisation reports a deletion.
        if (endpoint == "deletePrompts")
            queuedPrompts.push_back({{"promptId", request.json.value("promptId", std::string())}, {"type", "0"}});
        if (endpoint == "deleteChat")
            queuedChats.push_back({{"chatId", request.json.value("chatId", std::string())}, {"type", "0"}});
        return FakeReply::ok({{"respCode", "1"}, {"respMsg", ""}});
    }

    QQuickItem *shownItem(const QString &name, QQuickItem *under = nullptr) const
    {
        for (QQuickItem *item : OffscreenQuickWindow::collect(under ? under : view->contentItem(), "QQuickItem")) {
            if (item->objectName() == name && OffscreenQuickWindow::isShown(item))
                return item;
        }
        return nullptr;
    }

    // The shown rows named `objectName` whose text property `textProperty` reads `text`.
    QQuickItem *row(const QString &objectName, const char *textProperty, const QString &text) const
    {
        for (QQuickItem *item : OffscreenQuickWindow::collect(view->contentItem(), "QQuickItem")) {
            if (item->objectName() == objectName && OffscreenQuickWindow::isShown(item) && plain(item->property(textProperty)) == text)
                return item;
        }
        return nullptr;
    }
    QQuickItem *chatRow(const QString &name) const { return row("chatRow", "chatName", name); }
    QQuickItem *promptRow(const QString &title) const { return row("promptRow", "promptTitle", title); }

    // The Text named "title" of the list page that shows `titleText` when idle.
    QQuickItem *pageTitle(const QString &idleText) const
    {
        for (QQuickItem *item : OffscreenQuickWindow::findItems(view->contentItem(), "title")) {
            if (item->property("text").toString() == idleText)
                return item;
        }
        return nullptr;
    }

    int requestsFor(const char *endpoint) const { return int(service.requestsFor(endpoint).size()); }

    // One return of the window to the foreground, as the platform reports it: the focus goes away
    // and comes back, twice in a row, the way a system menu or a window switch flips it.
    static void activateWindow()
    {
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    }

    // Every request the screens started has reached the fake and been answered: a request sent
    // after them is answered, and no title of a built tab shows its syncing text any more.
    void settle()
    {
        const int before = requestsFor("appConfig");
        QNetworkAccessManager manager;
        QNetworkRequest barrier(QUrl(service.baseUrl() + "appConfig"));
        barrier.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QScopedPointer<QNetworkReply> reply(manager.post(barrier, QByteArray("{}")));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), serviceWait);
        QTRY_COMPARE(requestsFor("appConfig"), before + 1);
        const NorvoLocalManager &texts = NorvoLocalManager::of();
        QTRY_VERIFY_WITH_TIMEOUT(pageTitle(texts.chatListTitle()) && !pageTitle(texts.chatListSync())
                                     && !pageTitle(texts.promptsSync()),
                                 serviceWait);
    }

    void rightClick(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view->window(), Qt::RightButton, Qt::NoModifier, centre.toPoint());
    }

    void swipeLeft(QQuickItem *item)
    {
        QQuickWindow *window = view->window();
        const QPointF from = item->mapToScene(QPointF(item->width() - 30, item->height() / 2));
        const QPointF to = from - QPointF(200, 0);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        const int steps = 12;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(window, (from + (to - from) * (double(i) / steps)).toPoint(), 16);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 16);
    }

    static bool isSwipeOpen(QQuickItem *item)
    {
        QObject *swipe = item->property("swipe").value<QObject *>();
        return swipe && swipe->property("complete").toBool();
    }

    // The confirmation on top shows `message`; its confirm button is clicked.
    void confirm(const QString &message)
    {
        QQuickItem *alert = nullptr;
        QTRY_VERIFY((alert = shownItem("alertPanel")));
        QCOMPARE(alert->property("message").toString(), message);
        QQuickItem *ok = shownItem("alertConfirm", alert);
        QVERIFY(ok);
        QVERIFY(view->isOnTop(ok));
        view->click(ok);
        QTRY_COMPARE(Dialogs::instance().count(), 0);
    }

    void showTab(int tab)
    {
        QQuickItem *item = shownItem(QStringLiteral("tab%1").arg(tab));
        QVERIFY(item);
        view->click(item);
    }

    // The body of the last request to `endpoint`, as a JSON member.
    std::string lastSent(const char *endpoint, const char *member) const
    {
        const QList<ReceivedRequest> sent = service.requestsFor(endpoint);
        return sent.isEmpty() ? std::string() : sent.constLast().json.value(member, std::string());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(documents.isValid());
        qputenv("NORVO_DOCUMENTS_DIR", documents.path().toUtf8());
        qputenv("NORVO_SERVICE_URL", service.baseUrl().toUtf8());
        CacheManager::instance().initCache(documents.filePath("preferences.ini"));
        Platform::instance().overridePreferredLocale(QStringLiteral("en_US"));
        Platform::instance().overrideOperatingSystem(QStringLiteral("linux"));
        service.setHandler([this](const ReceivedRequest &request) { return answer(request); });
    }

    void init()
    {
        allChats = nlohmann::json::array({chat("chat-a", "Alpha", "2024-01-01 10:00:00"),
                                          chat("chat-b", "Beta", "2024-01-02 10:00:00")});
        allPrompts = nlohmann::json::array({prompt("p-1", "One"), prompt("p-2", "Two"), prompt("p-3", "Three")});
        queuedChats = nlohmann::json::array();
        queuedPrompts = nlohmann::json::array();
        boundKey = QStringLiteral("sk-home-view-0123456789");
        PromptProvider().clearPrompt(); // the prompt table holds one user's prompts at a time
        // A new user each time: nothing of the previous test's lists is stored for them.
        static int user = 0;
        const QString userId = QStringLiteral("home-user-%1").arg(++user);
        LoginManager::instance().saveUserId(userId);
        LoginManager::instance().saveToken(userId);
        LoginManager::instance().saveUser(UserInfoModel{"1000", "home@example.org", boundKey, "Home", "1"});

        XRouter::router().resetForTesting();
        XRouter::router().go(QStringLiteral("home"));
        view = std::make_unique<OffscreenQuickWindow>(windowSize);
        QVERIFY2(view->load(), qPrintable(view->errorText()));
        QTRY_VERIFY_WITH_TIMEOUT(chatRow("Alpha") && chatRow("Beta"), serviceWait);
        settle();
        service.clearRequests();
    }

    void cleanup()
    {
        while (Dialogs::instance().count() > 0)
            Dialogs::instance().closeTop();
        XLoading::hide();
        view.reset();
    }

    void cleanupTestCase()
    {
        Platform::instance().resetOverrides();
    }

    void tabsAreBuiltWhenFirstShown_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("prompts") << 1 << "promptList" << "syncPrompts";
        QTest::newRow("personal page") << 2 << "personalScroll" << "getUserInfo";
    }

    // The home builds the chat list alone; another tab is built by its first showing, which also
    // loads it, once.
    void tabsAreBuiltWhenFirstShown()
    {
        QFETCH(int, tab);
        QFETCH(QString, content);
        QFETCH(QString, endpoint);
        QVERIFY(!OffscreenQuickWindow::findItem(view->contentItem(), content));
        QCOMPARE(requestsFor(qPrintable(endpoint)), 0);

        showTab(tab);
        QTRY_VERIFY(shownItem(content));
        settle();
        QCOMPARE(requestsFor(qPrintable(endpoint)), 1);
    }

    // Only the shown tab refreshes when the window comes back, once however often the focus
    // flipped on the way; the tabs nobody opened stay quiet until they are shown.
    void activationRefreshesOnlyTheShownTabOnce()
    {
        QQuickItem *title = pageTitle(NorvoLocalManager::of().chatListTitle());
        QVERIFY(title);
        QSignalSpy titleTexts(title, SIGNAL(textChanged(QString)));

        activateWindow();
        settle();
        QCOMPARE(requestsFor("syncChatList"), 1);
        QCOMPARE(requestsFor("syncPrompts"), 0);
        QCOMPARE(requestsFor("getUserInfo"), 0);
        // The title showed its syncing text once, not once per flip.
        int syncingShown = 0;
        for (const QList<QVariant> &change : titleTexts)
            syncingShown += change.value(0).toString() == NorvoLocalManager::of().chatListSync();
        QVERIFY2(syncingShown <= 1, qPrintable(QString::number(syncingShown)));

        // The prompts tab shown: a tap synchronises it once; an activation refreshes it alone.
        showTab(1);
        QTRY_VERIFY(shownItem("promptList"));
        settle();
        service.clearRequests();
        activateWindow();
        settle();
        QCOMPARE(requestsFor("syncPrompts"), 1);
        QCOMPARE(requestsFor("syncChatList"), 0);
        QCOMPARE(requestsFor("getUserInfo"), 0);
    }

    // The menu remembers the chat it was opened on: a refresh that puts a new chat on top before
    // the choice still deletes that chat, not the one that moved into its row.
    void chatMenuDeletesTheChatItWasOpenedOn()
    {
        QQuickItem *alpha = chatRow("Alpha");
        QVERIFY(alpha);
        rightClick(alpha);
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = shownItem("deleteMenuItem")));

        queuedChats.push_back(chat("chat-c", "Gamma", "2024-01-03 10:00:00"));
        activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(chatRow("Gamma"), serviceWait);
        QVERIFY(chatRow("Alpha") && chatRow("Beta"));
        QTRY_VERIFY((entry = shownItem("deleteMenuItem")));
        QVERIFY(view->isOnTop(entry));
        view->click(entry);
        confirm(NorvoLocalManager::of().chatListDeleteAlertContent());
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor("deleteChat"), 1, serviceWait);
        QCOMPARE(lastSent("deleteChat", "chatId"), std::string("chat-a"));
    }

    // A refresh that removes the menu's chat closes the menu: nothing is left to act on.
    void chatMenuClosesWhenItsChatGoesAway()
    {
        rightClick(chatRow("Beta"));
        QTRY_VERIFY(shownItem("deleteMenuItem"));
        queuedChats.push_back(chat("chat-b", "Beta", "2024-01-02 10:00:00", "0"));
        activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!chatRow("Beta"), serviceWait);
        QTRY_VERIFY(!shownItem("deleteMenuItem"));
        QVERIFY(chatRow("Alpha"));
    }

    // The prompts list's menu keeps its prompt too, when a refresh removes a row above it.
    void promptMenuDeletesThePromptItWasOpenedOn()
    {
        showTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(promptRow("One") && promptRow("Two") && promptRow("Three"), serviceWait);
        settle();
        QList<QQuickItem *> rows;
        for (const char *title : {"One", "Two", "Three"})
            rows << promptRow(title);
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        const QString first = plain(rows.first()->property("promptTitle"));
        const QString last = plain(rows.last()->property("promptTitle"));
        QCOMPARE(rows.last()->property("index").toInt(), 2);
        rightClick(rows.last());
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = shownItem("deleteMenuItem")));

        const nlohmann::json gone = std::find_if(allPrompts.begin(), allPrompts.end(), [&](const nlohmann::json &p) {
            return QString::fromStdString(p["promptTitle"].get<std::string>()) == first;
        }).value();
        nlohmann::json deletion = gone;
        deletion["type"] = "0";
        queuedPrompts.push_back(deletion);
        activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!promptRow(first), serviceWait);
        QTRY_VERIFY((entry = shownItem("deleteMenuItem")));
        view->click(entry);
        confirm(NorvoLocalManager::of().promptsDeleteAlertContent());
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor("deletePrompts"), 1, serviceWait);
        const auto deleted = std::find_if(allPrompts.begin(), allPrompts.end(), [&](const nlohmann::json &p) {
            return p["promptId"] == lastSent("deletePrompts", "promptId");
        });
        QVERIFY(deleted != allPrompts.end());
        QCOMPARE(QString::fromStdString((*deleted)["promptTitle"].get<std::string>()), last);
    }

    // An own prompt swiped to the left shows "Delete"; a click on it asks, then deletes that prompt.
    void swipedPromptDeletesAfterConfirmation()
    {
        showTab(1);
        QQuickItem *two = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((two = promptRow("Two")), serviceWait);
        settle();
        two = promptRow("Two");
        swipeLeft(two);
        QTRY_VERIFY(isSwipeOpen(two));
        QQuickItem *action = shownItem("swipeDelete", two);
        QVERIFY(action);
        QVERIFY(view->isOnTop(action));
        view->click(action);
        confirm(NorvoLocalManager::of().promptsDeleteAlertContent());
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor("deletePrompts"), 1, serviceWait);
        QCOMPARE(lastSent("deletePrompts", "promptId"), std::string("p-2"));
        QTRY_VERIFY_WITH_TIMEOUT(!promptRow("Two"), serviceWait);
    }

    // The own-key row swiped to the left shows its delete action; a click asks, then deletes the key.
    void swipedOwnKeyDeletesAfterConfirmation()
    {
        showTab(2);
        QQuickItem *keyRow = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((keyRow = shownItem("appKeyRow")), serviceWait);
        settle();
        swipeLeft(keyRow);
        QTRY_VERIFY(isSwipeOpen(keyRow));
        QQuickItem *action = shownItem("swipeDelete", keyRow);
        QVERIFY(action);
        QVERIFY(view->isOnTop(action));
        view->click(action);
        confirm(NorvoLocalManager::of().personalDeleteAlertContent());
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor("addOrDeleteAppKey"), 1, serviceWait);
        QCOMPARE(lastSent("addOrDeleteAppKey", "type"), std::string("0"));
        QCOMPARE(lastSent("addOrDeleteAppKey", "appkey"), std::string("sk-home-view-0123456789"));
        // The page reloads the user information: the key is gone, the add row is back.
        QTRY_VERIFY_WITH_TIMEOUT(shownItem("addAppKeyRow"), serviceWait);
        QVERIFY(!shownItem("appKeyRow"));
    }

    // The settings and account panels keep their width on a window much wider than high, but stay
    // inside it with a margin; their close control is on top and closes them.
    void desktopPanelsStayInsideAWideWindow_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("close");
        QTest::newRow("settings") << "settingName" << "settingsSurface" << "backControl";
        QTest::newRow("account") << "changeName" << "accountPanel" << "backButton";
    }

    void desktopPanelsStayInsideAWideWindow()
    {
        QFETCH(QString, route);
        QFETCH(QString, panel);
        QFETCH(QString, close);
        const QSize wide(2400, 800);
        view.reset();
        XRouter::router().go(QStringLiteral("home"));
        XRouter::router().push(route);
        view = std::make_unique<OffscreenQuickWindow>(wide);
        QVERIFY2(view->load(), qPrintable(view->errorText()));
        QQuickItem *surface = nullptr;
        QTRY_VERIFY((surface = shownItem(panel)));
        QTRY_COMPARE(view->findItem("router")->property("busy").toBool(), false);
        const QRectF rect = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
        QCOMPARE(rect.width(), qreal(qRound(wide.width() * 0.52)));
        QVERIFY2(rect.top() >= 24 && rect.bottom() <= wide.height() - 24,
                 qPrintable(QStringLiteral("%1..%2").arg(rect.top()).arg(rect.bottom())));
        QQuickItem *control = shownItem(close, surface);
        QVERIFY(control);
        QVERIFY(view->isOnTop(control));
        view->click(control);
        QTRY_COMPARE(XRouter::router().depth(), 1);
    }
};

QTEST_MAIN(TestHomeView)
#include "tst_home_view.moc"
