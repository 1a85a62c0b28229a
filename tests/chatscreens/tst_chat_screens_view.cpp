// The chat list and the chat screen offscreen against the development service, driven as a user
// would: clicks, right clicks, swipes and typing. Desktop layout first (list and chat side by
// side), then the phone layout (the chat as its own route).

#include "ServiceViewFixture.h"

#include "chat/GrowingText.h"
#include "chat/LinkPreviewFetcher.h"
#include "core/UrlLauncher.h"
#include "database/DateTimeText.h"
#include "database/MessageProvider.h"
#include "database/PromptProvider.h"
#include "database/StoreDatabase.h"
#include "network/Api.h"
#include "pages/chatlist/ChatListRows.h"
#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

constexpr int serviceWait = 20000; // ms; the machine that runs the suite may be busy

// A row's text as shown, without the break opportunities put between its characters.
QString withoutBreaks(QString text)
{
    text.remove(QChar(0x200b));
    return text.trimmed();
}

QString plainName(QQuickItem *row)
{
    return withoutBreaks(row->property("chatName").toString());
}

} // namespace

class ChatScreensViewTest : public QObject, private ServiceViewFixture {
    Q_OBJECT

private:
    QList<QUrl> opened; // what the screens asked the system to open

    QQuickItem *listView() const { return view->findItem(QStringLiteral("chatList")); }

    QList<QQuickItem *> rows() const
    {
        QList<QQuickItem *> found;
        QQuickItem *list = listView();
        if (!list)
            return found;
        for (QQuickItem *item : OffscreenQuickWindow::collect(list, "QQuickItem")) {
            if (item->objectName() == QLatin1String("chatRow") && item->isVisible())
                found << item;
        }
        return found;
    }

    QQuickItem *row(const QString &name) const
    {
        for (QQuickItem *item : rows()) {
            if (plainName(item) == name)
                return item;
        }
        return nullptr;
    }

    QQuickItem *shownItem(const QString &name) const { return OffscreenQuickWindow::findShown(view->contentItem(), name); }

    void addChatOnService(const QString &name)
    {
        auto added = await<AddChatModel>([&](auto done) { Api::addChat(name, "", done); });
        QVERIFY(added && added->respCode == "1");
    }

    // A horizontal drag over a row, as a finger or mouse would swipe it.
    void drag(QPointF from, QPointF to)
    {
        QQuickWindow *window = view->window();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            const QPointF at = from + (to - from) * (double(i) / steps);
            QTest::mouseMove(window, at.toPoint(), 16);
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 16);
    }

    void swipeLeft(QQuickItem *item)
    {
        const QPointF start = item->mapToScene(QPointF(item->width() - 30, item->height() / 2));
        drag(start, start - QPointF(200, 0));
    }

    static bool isSwipeOpen(QQuickItem *item)
    {
        QObject *swipe = item->property("swipe").value<QObject *>();
        return swipe && swipe->property("complete").toBool();
    }

    // The open chat screen: the desktop pane's, or the route's on phones.
    QQuickItem *chatInput() const { return shownItem(QStringLiteral("input")); }
    QQuickItem *conversation() const { return shownItem(QStringLiteral("conversation")); }
    // The newest message's delegate (the conversation is newest first).
    QQuickItem *newest() const
    {
        QQuickItem *list = conversation();
        QQuickItem *item = nullptr;
        if (list)
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 0));
        return item;
    }
    // What the newest message shows: a reply that arrives shows its growing text (its message
    // takes the text once complete).
    QString newestText() const
    {
        QQuickItem *item = newest();
        if (!item)
            return {};
        if (const auto *growing = qobject_cast<GrowingText *>(item->property("growingText").value<QObject *>()))
            return growing->view().toString();
        return item->property("text").toString();
    }
    int messageCount() const
    {
        QQuickItem *list = conversation();
        return list ? list->property("count").toInt() : -1;
    }
    QString stopRetryText() const
    {
        QQuickItem *button = shownItem(QStringLiteral("stopRetry"));
        return button ? button->property("text").toString() : QString();
    }

    void sendQuestion(const QString &text)
    {
        QQuickItem *input = chatInput();
        QVERIFY(input);
        view->click(input);
        QTRY_VERIFY(input->hasActiveFocus());
        view->type(text);
        QCOMPARE(input->property("text").toString(), text);
        QVERIFY(shownItem(QStringLiteral("sendButton")));
        view->key(Qt::Key_Return);
        QCOMPARE(input->property("text").toString(), QString());
    }

    // The deepest visible item under `root` at the scene point `at`: the one a click there reaches.
    static QQuickItem *topItemAt(QQuickItem *root, QPointF at)
    {
        QQuickItem *item = root;
        while (QQuickItem *child = item->childAt(item->mapFromScene(at).x(), item->mapFromScene(at).y()))
            item = child;
        return item;
    }

    // The short message a chat's row draws under its name.
    QString shortMessageOf(const QString &name) const
    {
        QQuickItem *item = row(name);
        QQuickItem *text = item ? OffscreenQuickWindow::findItem(item, "chatShortMsg") : nullptr;
        return text ? withoutBreaks(text->property("text").toString()) : QString();
    }

    bool openLayout(bool phone)
    {
        if (phone) {
            Platform::instance().overrideOperatingSystem("android");
            Platform::instance().overrideWindowSize(QSizeF(390, 844));
        } else {
            Platform::instance().resetOverrides();
        }
        return openHome(phone ? QSize(390, 844) : QSize(1080, 720));
    }

    // Opens a chat from the list: beside it on the desktop, as its own route on phones.
    void openChat(const QString &name, bool phone)
    {
        QTRY_VERIFY_WITH_TIMEOUT(row(name), serviceWait);
        view->click(row(name));
        if (phone) {
            QTRY_COMPARE(XRouter::router().depth(), 2);
            QTRY_VERIFY(!view->findItem("router")->property("busy").toBool());
        }
        QTRY_VERIFY(shownItem("chatTitle") && shownItem("chatTitle")->property("text").toString() == name);
        QTRY_VERIFY(chatInput());
        QTRY_VERIFY(messageCount() > 0);
    }

    // Leaves the open chat: another chat on the desktop, back on phones; waits until its screen
    // is gone.
    void leaveChat(bool phone)
    {
        const QPointer<QQuickItem> left = conversation();
        QVERIFY(left);
        if (phone) {
            view->click(shownItem("backButton"));
            QTRY_COMPARE(XRouter::router().depth(), 1);
            QTRY_VERIFY(!shownItem("chatTitle"));
        } else {
            view->click(row("Alpha"));
            QTRY_VERIFY(shownItem("chatTitle") && shownItem("chatTitle")->property("text").toString() == "Alpha");
        }
        QTRY_VERIFY(!left);
    }

    // The short message of a chat after the list read the chats again (it does when its tab is
    // chosen; a refresh started earlier may finish later, so this one is asked for at each look).
    QString refreshedShortMessageOf(const QString &name)
    {
        view->click(shownItem("tab1"));
        view->click(shownItem("tab0"));
        return shortMessageOf(name);
    }

    // The texts and ids of the newest `count` messages, as their delegates show them.
    QList<QPair<QString, QString>> newestMessages(int count) const
    {
        QList<QPair<QString, QString>> shownMessages;
        for (int index = 0; index < count; ++index) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(conversation(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
            if (item)
                shownMessages.append({item->property("messageId").toString(), item->property("text").toString()});
        }
        return shownMessages;
    }

    // The id of a chat, as its row in the list holds it.
    QString chatIdOf(const QString &name) const
    {
        const auto *model = listView()->property("model").value<QAbstractItemModel *>();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (withoutBreaks(index.data(ChatListRows::ChatNameRole).toString()) == name)
                return index.data(ChatListRows::ChatIdRole).toString();
        }
        return {};
    }

    // The ids and texts of a chat's newest `count` messages as the store holds them.
    static QList<QPair<QString, QString>> storedMessages(const QString &chatId, int count)
    {
        QList<QPair<QString, QString>> stored;
        for (const ChatMessage &message : MessageProvider::messagesOf(MessageProvider(chatId).latestMessage())) {
            if (stored.size() == count)
                break;
            stored.append({message.id, message.text});
        }
        return stored;
    }

    // The names of the chats in the list, top to bottom.
    QStringList shownOrder() const
    {
        QList<QQuickItem *> shown = rows();
        std::sort(shown.begin(), shown.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        QStringList names;
        for (QQuickItem *item : shown)
            names << plainName(item);
        return names;
    }

    // A chat's short message as another device's synchronisation leaves it in the store: the
    // list shows it when it reads the store again.
    static void storeShortMessage(const QString &chatId, const QString &shortMsg)
    {
        QCOMPARE(storeDatabase().insertOrUpdateShortMsg(shortMsg, DateTimeText::now(), chatId), 1);
    }

    // One return of the window to the foreground, as the platform reports it.
    static void activateWindow()
    {
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    }

    // Whether a message id is stored more than once among the chat's newest messages.
    static bool storesAnIdTwice(const QString &chatId)
    {
        QSet<QString> ids;
        for (const ChatDetailData &row : MessageProvider(chatId).latestMessage()) {
            if (ids.contains(row.msgId.value_or(QString())))
                return true;
            ids.insert(row.msgId.value_or(QString()));
        }
        return false;
    }

    void confirmAlert(bool confirm)
    {
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = shownItem(confirm ? QStringLiteral("alertConfirm") : QStringLiteral("alertCancel"))));
        view->click(button);
        QTRY_COMPARE(Dialogs::instance().count(), 0);
    }


    // Opens one of the dialogs with entry fields the way a user reaches it: the list's add
    // button, the own-key route, the prompt editor's route, the account panel's change-name action.
    void openDialog(const QString &dialog)
    {
        if (dialog == "newChat") {
            view->click(view->findItem("addButton"));
        } else if (dialog == "apiKey") {
            QVERIFY(XRouter::router().push("chargeAppKeyName", {{"channelType", "2"}}));
        } else if (dialog == "prompt") {
            QVERIFY(XRouter::router().push("addChangePromptsName", {{"isAdd", "1"}}));
        } else if (dialog == "settings") {
            QVERIFY(XRouter::router().push("settingName"));
        } else if (dialog == "rename") {
            QVERIFY(XRouter::router().push("changeName"));
            QQuickItem *action = nullptr;
            QTRY_VERIFY((action = shownItem("changeNameAction")) && view->isOnTop(action));
            QTRY_VERIFY(!view->findItem("router")->property("busy").toBool());
            view->click(action);
        } else {
            QFAIL(qPrintable("no such dialog: " + dialog));
        }
    }

    // The desktop home with its list read, and over it one of the dialogs; returns the dialog's
    // field once it holds the keys, null when it does not.
    QQuickItem *openDialogAtHome(const QString &dialog, const QString &field)
    {
        if (!openLayout(false) || !QTest::qWaitFor([&] { return row("Alpha") != nullptr; }, serviceWait))
            return nullptr;
        openDialog(dialog);
        QQuickItem *input = nullptr;
        const bool ready = QTest::qWaitFor([&] { return (input = shownItem(field)) && view->isOnTop(input) && hasTheKeys(input); });
        return ready ? input : nullptr;
    }

    // The item that holds the keys lies in `field` (a field's own text edit included).
    bool hasTheKeys(QQuickItem *field) const
    {
        return OffscreenQuickWindow::isWithin(view->window()->activeFocusItem(), field);
    }

    // The toast as drawn, or "" while none shows.
    QString toastShown() const
    {
        QQuickItem *text = view->findItem(QStringLiteral("toastText"));
        return text && OffscreenQuickWindow::isShown(text) ? text->property("text").toString() : QString();
    }

    // The dialogs with entry fields: the item that marks each on screen and its first field.
    static void addDialogs()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("field");
        QTest::newRow("new chat") << "newChat" << "namePage" << "nameField";
        QTest::newRow("add API key") << "apiKey" << "addKeySheet" << "keyField";
        QTest::newRow("prompt editor") << "prompt" << "promptSheet" << "promptTitleField";
        QTest::newRow("change name") << "rename" << "nameEditor" << "nameField";
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(startService(&error), qPrintable(error));
        UrlLauncher::setOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        QVERIFY(signInNewAccount("screens", "Screens"));

        // One own prompt for the add-chat sheet, and two chats to swipe and open.
        auto prompt = await<BaseModel>(
            [](auto done) { Api::addPrompts("Travel guide", "Plans trips", "You plan trips.", done); });
        QVERIFY(prompt && prompt->respCode == "1");
        auto prompts = await<PromptInfoModel>([](auto done) { Api::syncPrompts("", done); });
        QVERIFY(prompts);
        PromptProvider().syncPromptList2Db(*prompts);
        addChatOnService("Alpha");
        addChatOnService("Beta");
        addChatOnService("Gamma");

        QVERIFY(openHome({1080, 720}));
        QTRY_VERIFY_WITH_TIMEOUT(row("Alpha") && row("Beta") && row("Gamma"), serviceWait);
    }

    void cleanup()
    {
        QVERIFY(service.resetControls());
        while (Dialogs::instance().count() > 0)
            Dialogs::instance().closeTop();
    }

    void cleanupTestCase()
    {
        closeView();
        UrlLauncher::setOpener({});
    }

    void emptyNameKeepsTheSheetOpen()
    {
        view->click(view->findItem("addButton"));
        QQuickItem *add = nullptr;
        QTRY_VERIFY((add = shownItem("addChatButton")));
        view->click(add);
        QCOMPARE(ToastUtil::instance().text(), NorvoLocalManager::of().chatListAddChatNamePlaceNull());
        QCOMPARE(Dialogs::instance().count(), 1);
        view->click(shownItem("sheetClose"));
        QTRY_COMPARE(Dialogs::instance().count(), 0);
    }

    void addChatWithPromptThroughTheSheet()
    {
        view->click(view->findItem("addButton"));
        QQuickItem *name = nullptr;
        QTRY_VERIFY((name = shownItem("nameField")));
        view->click(name);
        QTRY_VERIFY(name->hasActiveFocus());
        view->type("Trip plans");

        // The prompt page: choose the own prompt, which brings the name page back.
        view->click(shownItem("promptSelector"));
        QTRY_VERIFY(shownItem("promptPage"));
        QVERIFY(!shownItem("namePage"));
        QQuickItem *travel = nullptr;
        for (QQuickItem *choice : OffscreenQuickWindow::collect(shownItem("promptPage"), "QQuickItem")) {
            if (choice->objectName() == "promptChoice" && choice->property("modelData").toMap().value("title") == "Travel guide")
                travel = choice;
        }
        QVERIFY(travel);
        view->click(travel);
        QTRY_VERIFY(shownItem("namePage"));
        QCOMPARE(shownItem("promptSelectorText")->property("text").toString(), QString("Travel guide"));
        QCOMPARE(name->property("text").toString(), QString("Trip plans"));

        view->click(shownItem("addChatButton"));
        QTRY_COMPARE_WITH_TIMEOUT(Dialogs::instance().count(), 0, serviceWait);
        QTRY_VERIFY_WITH_TIMEOUT(row("Trip plans"), serviceWait);
        QVERIFY(!XLoading::instance().isShown());

        // Opened beside the list, highlighted, with its prompt under the title.
        view->click(row("Trip plans"));
        QQuickItem *pane = view->findItem("chatPane");
        QQuickItem *title = nullptr;
        QTRY_VERIFY((title = OffscreenQuickWindow::findShown(pane, "chatTitle")));
        QCOMPARE(title->property("text").toString(), QString("Trip plans"));
        QTRY_VERIFY(OffscreenQuickWindow::findShown(pane, "promptLabel"));
        QVERIFY(row("Trip plans")->property("selected").toBool());
        QVERIFY(!OffscreenQuickWindow::findShown(pane, "backButton"));
        QCOMPARE(XRouter::router().depth(), 1);
    }

    void swipedRowsOpenOneAtATimeAndCloseOnScroll()
    {
        QQuickItem *alpha = row("Alpha");
        QQuickItem *beta = row("Beta");
        QVERIFY(alpha && beta);
        swipeLeft(alpha);
        QTRY_VERIFY(isSwipeOpen(alpha));
        swipeLeft(beta);
        QTRY_VERIFY(isSwipeOpen(beta));
        QTRY_VERIFY(!isSwipeOpen(alpha));

        // Dragging the list closes the open row.
        QQuickItem *list = listView();
        const QPointF start = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        drag(start, start + QPointF(0, 120));
        QTRY_VERIFY(!isSwipeOpen(beta));
        QTRY_VERIFY(!list->property("moving").toBool());
    }

    void swipeLeftDeletesAfterConfirmation()
    {
        QQuickItem *beta = row("Beta");
        QVERIFY(beta);
        swipeLeft(beta);
        QTRY_VERIFY(isSwipeOpen(beta));
        QQuickItem *action = OffscreenQuickWindow::findShown(beta, "swipeDelete");
        QVERIFY(action);
        view->click(action);
        QTRY_VERIFY(shownItem("alertPanel"));
        QCOMPARE(shownItem("alertPanel")->property("message").toString(), NorvoLocalManager::of().chatListDeleteAlertContent());
        confirmAlert(true);
        QTRY_VERIFY_WITH_TIMEOUT(!row("Beta"), serviceWait);
        QVERIFY(row("Alpha"));
        // A deletion closes the pane, whichever chat it showed.
        QTRY_VERIFY(!OffscreenQuickWindow::findShown(view->findItem("chatPane"), "chatTitle"));
    }

    void contextMenuDeletesTheOpenChat()
    {
        // Deleting Beta closed the pane; open "Trip plans" in it again.
        QVERIFY(!OffscreenQuickWindow::findShown(view->findItem("chatPane"), "chatTitle"));
        QQuickItem *trip = row("Trip plans");
        QVERIFY(trip);
        view->click(trip);
        QTRY_VERIFY(OffscreenQuickWindow::findShown(view->findItem("chatPane"), "chatTitle"));
        QTRY_VERIFY(row("Trip plans")->property("selected").toBool());
        trip = row("Trip plans");
        const QPoint at = trip->mapToScene(QPointF(trip->width() / 2, trip->height() / 2)).toPoint();

        // Cancel keeps the chat.
        QTest::mouseClick(view->window(), Qt::RightButton, Qt::NoModifier, at);
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = shownItem("deleteMenuItem")));
        view->click(entry);
        confirmAlert(false);
        QVERIFY(row("Trip plans"));

        QTest::mouseClick(view->window(), Qt::RightButton, Qt::NoModifier, at);
        QTRY_VERIFY((entry = shownItem("deleteMenuItem")));
        view->click(entry);
        confirmAlert(true);
        QTRY_VERIFY_WITH_TIMEOUT(!row("Trip plans"), serviceWait);
        // The pane closes with it.
        QTRY_VERIFY(!OffscreenQuickWindow::findShown(view->findItem("chatPane"), "chatTitle"));
        for (QQuickItem *left : rows())
            QVERIFY(!left->property("selected").toBool());
    }

    void streamGrowsStopsAndRetries()
    {
        view->click(row("Alpha"));
        QTRY_VERIFY(chatInput());
        QTRY_COMPARE(messageCount(), 1); // the welcome message
        QVERIFY(service.control(R"({"paceMs": 60})"));
        sendQuestion("Tell me a long story about streams");

        // The stop control comes with the first fragment; the reply grows under it.
        QTRY_COMPARE_WITH_TIMEOUT(stopRetryText(), "■  " + NorvoLocalManager::of().text("regenerateStop"), serviceWait);
        QTRY_VERIFY(newest() && !newest()->property("isUser").toBool());
        const int early = int(newestText().size());
        QTRY_VERIFY_WITH_TIMEOUT(newestText().size() > early, serviceWait);
        QVERIFY(!shownItem("sendButton"));

        view->click(shownItem("stopRetry"));
        QTRY_COMPARE(stopRetryText(), "⟳  " + NorvoLocalManager::of().text("regenerate"));
        const QString partial = newestText();
        QVERIFY(!partial.isEmpty());
        QVERIFY(!OffscreenQuickWindow::findShown(newest(), "tipsLine"));

        // Retry asks again and this time the reply completes, with its tips line.
        QVERIFY(service.control(R"({"paceMs": 0})"));
        view->click(shownItem("stopRetry"));
        QTRY_VERIFY_WITH_TIMEOUT(OffscreenQuickWindow::findShown(newest(), "tipsLine"), serviceWait);
        QTRY_VERIFY(!shownItem("stopRetry"));
        QVERIFY(newestText().size() > partial.size());
        QCOMPARE(messageCount(), 3); // welcome, question, reply
    }

    void failedSendOffersRetry()
    {
        QVERIFY(chatInput());
        const int before = messageCount();
        QVERIFY(service.control(R"({"fail": 500})"));
        sendQuestion("Is anyone there");
        QTRY_COMPARE_WITH_TIMEOUT(stopRetryText(), "⟳  " + NorvoLocalManager::of().text("regenerate"), serviceWait);
        QCOMPARE(messageCount(), before + 2); // the question and the error message
        QVERIFY(!OffscreenQuickWindow::findShown(newest(), "tipsLine"));

        QVERIFY(service.resetControls());
        view->click(shownItem("stopRetry"));
        QTRY_VERIFY_WITH_TIMEOUT(OffscreenQuickWindow::findShown(newest(), "tipsLine"), serviceWait);
        QCOMPARE(messageCount(), before + 2); // the error message gave way to the reply
        QVERIFY(newestText().contains("Is anyone there"));
    }

    void replyWithLinkShowsItsPreview()
    {
        LinkPreviewFetcher::instance().clearForTesting();
        const QString link = service.rootUrl() + "/pages/preview.html";
        sendQuestion("Summarise " + link + " for me");
        QTRY_VERIFY_WITH_TIMEOUT(OffscreenQuickWindow::findShown(newest(), "tipsLine"), serviceWait);
        QVERIFY(newestText().contains(link));

        QQuickItem *title = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((title = OffscreenQuickWindow::findShown(newest(), "previewTitle")), serviceWait);
        QCOMPARE(title->property("text").toString(), QString("Norvo & friends: a page with a preview"));
        QQuickItem *image = nullptr;
        QTRY_VERIFY((image = OffscreenQuickWindow::findShown(newest(), "previewImage")));
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1 /* Image.Ready */, serviceWait);
        // The click goes where the title is drawn, once nothing else of the message lies over it.
        const QPointF titleCentre = title->mapToScene(QPointF(title->width() / 2, title->height() / 2));
        QTRY_COMPARE(topItemAt(newest(), titleCentre), OffscreenQuickWindow::findItem(title, "previewTitleArea"));
        opened.clear();
        view->click(title);
        QCOMPARE(opened, QList<QUrl>{QUrl(link)});

        // The question holds the link too, but the user's own messages get no preview. The reply
        // may push it out of view, where its row is not made: the user scrolls up to it.
        QQuickItem *list = conversation();
        const auto question = [list] {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 1));
            return item;
        };
        const auto questionShown = [&] {
            QQuickItem *row = question();
            return row && view->isOnTop(row->property("bubble").value<QQuickItem *>());
        };
        ulong wheelTime = 0;
        for (int notch = 0; notch < 30 && !questionShown(); ++notch) {
            wheelTime += 200;
            view->turnWheel(list, 1, wheelTime);
            QTRY_VERIFY(!list->property("moving").toBool());
        }
        QVERIFY(questionShown());
        QVERIFY(question()->property("isUser").toBool());
        QVERIFY(!OffscreenQuickWindow::findShown(question(), "previewTitle"));
        // Back to the newest message, where the next steps of this window look.
        for (int notch = 0; notch < 30 && !list->property("atYEnd").toBool(); ++notch) {
            wheelTime += 200;
            view->turnWheel(list, -1, wheelTime);
            QTRY_VERIFY(!list->property("moving").toBool());
        }
        QVERIFY(list->property("atYEnd").toBool());
    }

    // A preview arrives and shows its image and title; until the card's column has placed them
    // apart they lie at one spot, and a click there still opens the page once.
    void previewClickedBeforeItsLayoutOpensOnce()
    {
        OffscreenQuickWindow cardView({400, 400});
        QVERIFY2(cardView.load(R"(
            import QtQuick
            import QtQuick.Controls
            import Norvo
            ApplicationWindow { width: 400; height: 400; visible: true
                LinkPreviewCard { objectName: "card"; width: 360 } }
        )"),
                 qPrintable(cardView.errorText()));
        QQuickItem *card = cardView.findItem("card");
        QVERIFY(card);
        const QString link = service.rootUrl() + "/pages/preview.html";
        card->setProperty("preview", QVariantMap{{"link", link}, {"title", "A page"},
                                                 {"image", QVariantMap{{"url", service.rootUrl() + "/pages/preview.png"}}}});
        QQuickItem *title = OffscreenQuickWindow::findItem(card, "previewTitle");
        QQuickItem *image = OffscreenQuickWindow::findItem(card, "previewImage");
        QVERIFY(title && title->isVisible() && image && image->isVisible());
        // Not laid out yet: the title's centre lies on the image too, so the one click (press and
        // release with no frame between) reaches both.
        const QPointF centre = title->mapToScene(QPointF(title->width() / 2, title->height() / 2));
        QVERIFY(image->contains(image->mapFromScene(centre)));
        opened.clear();
        cardView.click(title);
        QCOMPARE(opened, QList<QUrl>{QUrl(link)});
    }

    void clearAsksFirst()
    {
        const int before = messageCount();
        QVERIFY(before > 1);
        view->click(shownItem("clearButton"));
        QTRY_VERIFY(shownItem("alertPanel"));
        QCOMPARE(shownItem("alertPanel")->property("message").toString(), NorvoLocalManager::of().text("clearMsg"));
        confirmAlert(false);
        QCOMPARE(messageCount(), before);

        const QString chat = shownItem("chatTitle")->property("text").toString();
        const QString beforeClearing = refreshedShortMessageOf(chat);
        view->click(shownItem("clearButton"));
        confirmAlert(true);
        QTRY_COMPARE(messageCount(), 1); // only the welcome message
        QCOMPARE(newestText(), NorvoLocalManager::of().text("welcomeMessage"));
        // The chat's row follows at once, without the list being read again.
        QTRY_VERIFY(shortMessageOf(chat) != beforeClearing);
        const QString shownAtOnce = shortMessageOf(chat);
        QCOMPARE(refreshedShortMessageOf(chat), shownAtOnce);
    }

    void leavingBeforeTheFirstFragmentKeepsOnlyTheQuestion_data()
    {
        QTest::addColumn<bool>("phone");
        QTest::newRow("desktop, another chat chosen") << false;
        QTest::newRow("phone, back") << true;
    }

    void leavingBeforeTheFirstFragmentKeepsOnlyTheQuestion()
    {
        QFETCH(bool, phone);
        QVERIFY(openLayout(phone));
        openChat("Gamma", phone);
        const QString chatId = chatIdOf("Gamma");
        QVERIFY(!chatId.isEmpty());
        const int before = messageCount();
        const QString question = phone ? "Still there on the phone" : "Still there at the desk";
        QVERIFY(service.control(R"({"holdReplies": true})"));
        sendQuestion(question);
        QTRY_COMPARE(newestText(), question);
        // No fragment yet: the reply's place shows it is coming, and it can be stopped already.
        QTRY_VERIFY(shownItem("thinkingIndicator"));
        QVERIFY(shownItem("stopRetry"));
        QTRY_COMPARE(newestMessages(2).size(), 2);
        const QList<QPair<QString, QString>> said = newestMessages(2); // the question, and before it
        QCOMPARE(storedMessages(chatId, 2), said);

        // Leaving cancels the waiting exchange; that is no failure of the chat, so no error
        // record is stored, nor made the chat's short message.
        leaveChat(phone);
        QCOMPARE(storedMessages(chatId, 2), said);
        QVERIFY(service.resetControls());
        QTRY_COMPARE_WITH_TIMEOUT(refreshedShortMessageOf("Gamma"), question, serviceWait);
        openChat("Gamma", phone);
        QTRY_COMPARE(messageCount(), before + 1);
        QTRY_COMPARE(newestMessages(2), said);
    }

    void stoppedReplyIsStoredOnce_data()
    {
        QTest::addColumn<bool>("failure"); // the next question fails, else it is left waiting
        QTest::newRow("next question left waiting") << false;
        QTest::newRow("next question failed") << true;
    }

    void stoppedReplyIsStoredOnce()
    {
        QFETCH(bool, failure);
        QVERIFY(openLayout(false));
        openChat("Gamma", false);
        const QString chatId = chatIdOf("Gamma");
        QVERIFY(!chatId.isEmpty());
        QVERIFY(service.control(R"({"paceMs": 60})"));
        sendQuestion("Tell me a long story about stopping");
        QTRY_COMPARE_WITH_TIMEOUT(stopRetryText(), "■  " + NorvoLocalManager::of().text("regenerateStop"), serviceWait);
        QTRY_VERIFY(newest() && !newest()->property("isUser").toBool());
        view->click(shownItem("stopRetry"));
        QTRY_COMPARE(stopRetryText(), "⟳  " + NorvoLocalManager::of().text("regenerate"));
        // Stored when stopped, as far as it is shown.
        QTRY_COMPARE(newestMessages(2).size(), 2);
        const QList<QPair<QString, QString>> stopped = newestMessages(2); // the stopped reply, its question
        QCOMPARE(storedMessages(chatId, 2), stopped);

        QVERIFY(service.control(failure ? R"({"fail": 500})" : R"({"holdReplies": true})"));
        sendQuestion("And one more thing");
        if (failure)
            QTRY_VERIFY_WITH_TIMEOUT(!newest()->property("isUser").toBool() && shownItem("stopRetry"), serviceWait);
        else
            QTRY_COMPARE(newestText(), QString("And one more thing"));
        const int count = messageCount();
        QTRY_COMPARE(newestMessages(4).size(), 4);
        const QList<QPair<QString, QString>> said = newestMessages(4); // the reply, the stopped reply, their questions
        QCOMPARE(said.size(), 4);
        QCOMPARE(storedMessages(chatId, 4), said);

        // Leaving stores nothing again: each message once, the newest one the short message.
        leaveChat(false);
        QCOMPARE(storedMessages(chatId, 4), said);
        QVERIFY(!storesAnIdTwice(chatId));
        QVERIFY(service.resetControls());
        QTRY_COMPARE_WITH_TIMEOUT(refreshedShortMessageOf("Gamma"),
                                  said.constFirst().second.trimmed().remove(QLatin1Char('\n')).left(100), serviceWait);
        openChat("Gamma", false);
        QTRY_COMPARE(messageCount(), count);
        QTRY_COMPARE(newestMessages(4), said);
    }

    // Opening a chat puts the keys in its message box: typing goes there without a click.
    void openingAChatFocusesItsMessageBox_data()
    {
        QTest::addColumn<bool>("phone");
        QTest::newRow("desktop") << false;
        QTest::newRow("phone") << true;
    }

    void openingAChatFocusesItsMessageBox()
    {
        QFETCH(bool, phone);
        QVERIFY(openLayout(phone));
        openChat("Alpha", phone);
        QTRY_VERIFY(chatInput()->hasActiveFocus());
        view->type("Hi");
        QCOMPARE(chatInput()->property("text").toString(), QString("Hi"));
        view->key(Qt::Key_Backspace);
        view->key(Qt::Key_Backspace);
        QCOMPARE(chatInput()->property("text").toString(), QString());
    }

    // The row shows the short message as read: no Markdown marks, on one line; the store keeps it.
    void rowShowsTheShortMessageAsPlainText()
    {
        QVERIFY(openLayout(false));
        QTRY_VERIFY_WITH_TIMEOUT(row("Alpha"), serviceWait);
        const QString chatId = chatIdOf("Alpha");
        const QString markdown = "## Plan\n**Pack** the `tent`,\n- [maps](https://example.org/maps)";
        storeShortMessage(chatId, markdown);
        QTRY_COMPARE(refreshedShortMessageOf("Alpha"), QString("Plan Pack the tent, maps"));
        const auto stored = storeDatabase().chatConversation().select({{"chat_id", chatId}});
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored.front().lastShortMsg, std::optional<QString>(markdown));
    }

    // A chat that got a message moves to the top when the list is read again; while the pointer
    // rests on the list no row moves under it, and the move comes when the pointer leaves.
    void listKeepsItsOrderUnderThePointer()
    {
        QVERIFY(openLayout(false));
        QTRY_VERIFY_WITH_TIMEOUT(rows().size() >= 2, serviceWait);
        const QStringList before = shownOrder();
        const QString pointed = before.constFirst();
        const QString moving = before.constLast();
        QQuickItem *under = row(pointed);
        const QPoint at = under->mapToScene(QPointF(under->width() / 2, under->height() / 2)).toPoint();
        QTest::mouseMove(view->window(), at);

        storeShortMessage(chatIdOf(moving), "Moved up");
        activateWindow(); // the window's return reads the list again
        QTRY_COMPARE_WITH_TIMEOUT(shortMessageOf(moving), QString("Moved up"), serviceWait);
        QCOMPARE(shownOrder(), before);
        QVERIFY(OffscreenQuickWindow::isWithin(view->itemOnTopAt(at), row(pointed)));

        // The pointer goes to the chat pane: the list takes its new order.
        QQuickItem *pane = view->findItem("chatPane");
        QTest::mouseMove(view->window(), pane->mapToScene(QPointF(pane->width() / 2, pane->height() / 2)).toPoint());
        QStringList after = before;
        after.move(after.size() - 1, 0);
        QTRY_COMPARE(shownOrder(), after);
    }

    void phoneOpensTheChatAsItsOwnRoute()
    {
        Platform::instance().overrideOperatingSystem("android");
        Platform::instance().overrideWindowSize(QSizeF(390, 844));
        QVERIFY(openHome({390, 844}));
        // The stored rows show at once; the merge of the service's reply then rebuilds them.
        QTRY_VERIFY_WITH_TIMEOUT(row("Alpha") && view->findItem("title")->property("text").toString()
                                                    == NorvoLocalManager::of().chatListTitle(),
                                 serviceWait);
        const QPointer<QQuickItem> alpha = row("Alpha");
        view->click(alpha);
        QTRY_COMPARE(XRouter::router().depth(), 2);
        QCOMPARE(XRouter::router().pages().constLast().name, QString("chat"));
        QCOMPARE(XRouter::router().pages().constLast().params.value("chatName").toString(), QString("Alpha"));
        QQuickItem *back = nullptr;
        QTRY_VERIFY((back = shownItem("backButton")));
        QTRY_VERIFY(chatInput());
        // The list lies under the chat now; its row is not marked as open.
        QVERIFY(alpha && !alpha->property("selected").toBool());

        // The stack takes no clicks while the chat fades in, as for a user; back once it is in.
        QQuickItem *stack = view->findItem("router");
        QVERIFY(stack);
        QTRY_VERIFY(!stack->property("busy").toBool());
        view->click(back);
        QTRY_COMPARE(XRouter::router().depth(), 1);
        QTRY_VERIFY(!shownItem("backButton"));
        QTRY_VERIFY(row("Alpha"));
    }

    // A dialog opens with the keys in its first field: typing goes there without a click. Each
    // starts empty; the name editor too, never on the current name.
    void dialogOpensWithTheKeysInItsFirstField_data() { addDialogs(); }
    void dialogOpensWithTheKeysInItsFirstField()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, sheet);
        QFETCH(QString, field);
        QQuickItem *input = openDialogAtHome(dialog, field);
        QVERIFY(input);
        QCOMPARE(input->property("text").toString(), QString());
        view->type("Typed");
        QCOMPARE(input->property("text").toString(), QString("Typed"));
        QVERIFY(OffscreenQuickWindow::isShown(shownItem(sheet)));
    }

    // Return in a one-line field does what the dialog's button does: here each button's first
    // check answers, so the dialog stays with its toast.
    void returnInAFieldConfirmsTheDialog_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("toast");
        NorvoLocalManager &texts = NorvoLocalManager::of();
        QTest::newRow("new chat without a name") << "newChat" << "nameField" << "" << texts.chatListAddChatNamePlaceNull();
        QTest::newRow("no key") << "apiKey" << "keyField" << "" << texts.addAppKeyAddNullErr();
        QTest::newRow("prompt title only") << "prompt" << "promptTitleField" << "Title" << texts.addPromptDescPlaceNull();
        QTest::newRow("empty name") << "rename" << "nameField" << "" << texts.loginKeyNullTips();
    }
    void returnInAFieldConfirmsTheDialog()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, toast);
        QTRY_COMPARE_WITH_TIMEOUT(toastShown(), QString(), 10000); // an earlier test's has faded
        QQuickItem *input = openDialogAtHome(dialog, field);
        QVERIFY(input);
        QTest::keyClick(view->window(), Qt::Key_A, Qt::ControlModifier);
        view->key(Qt::Key_Backspace);
        view->type(typed);
        view->key(Qt::Key_Return);
        QTRY_COMPARE(toastShown(), toast);
        QVERIFY(OffscreenQuickWindow::isShown(input));
        QCOMPARE(input->property("text").toString(), typed);
    }

    // Return in the name field adds the chat; in the name editor it changes the name.
    void returnCompletesTheDialog()
    {
        QQuickItem *name = openDialogAtHome("newChat", "nameField");
        QVERIFY(name);
        view->type("Keyed chat");
        view->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(Dialogs::instance().count(), 0, serviceWait);
        QTRY_VERIFY_WITH_TIMEOUT(row("Keyed chat"), serviceWait);

        openDialog("rename");
        QTRY_VERIFY((name = shownItem("nameField")) && hasTheKeys(name));
        const QString before = shownItem("currentName")->property("text").toString();
        view->type("Renamed");
        view->key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!shownItem("nameEditor"), serviceWait);
        QTRY_COMPARE(shownItem("currentName")->property("text").toString(), QString("Renamed"));

        // And back: the editor opens empty again.
        view->click(shownItem("changeNameAction"));
        QTRY_VERIFY((name = shownItem("nameField")) && hasTheKeys(name));
        view->type(before);
        view->key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(shownItem("currentName")->property("text").toString(), before, serviceWait);
        view->key(Qt::Key_Escape);
        QTRY_COMPARE(XRouter::router().depth(), 1);
    }

    // Tab and Shift+Tab go round the prompt editor's fields; no field takes a tab character.
    void tabMovesBetweenThePromptFields()
    {
        QQuickItem *title = openDialogAtHome("prompt", "promptTitleField");
        QVERIFY(title);
        QQuickItem *desc = shownItem("promptDescField");
        QQuickItem *content = shownItem("promptContentField");
        QVERIFY(desc && content);

        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QQuickItem *lands;
        };
        const QList<Step> steps{
            {Qt::Key_Tab, Qt::NoModifier, desc},
            {Qt::Key_Tab, Qt::NoModifier, content},
            {Qt::Key_Tab, Qt::NoModifier, title},
            {Qt::Key_Backtab, Qt::ShiftModifier, content},
            {Qt::Key_Backtab, Qt::ShiftModifier, desc},
            {Qt::Key_Backtab, Qt::ShiftModifier, title},
        };
        for (const Step &step : steps) {
            view->type("x");
            QTest::keyClick(view->window(), step.key, step.modifiers);
            QTRY_VERIFY2(hasTheKeys(step.lands), qPrintable(step.lands->objectName() + " after " + QKeySequence(step.key | step.modifiers).toString()));
        }
        QCOMPARE(title->property("text").toString(), QString("xx"));
        QCOMPARE(desc->property("text").toString(), QString("xx"));
        QCOMPARE(content->property("text").toString(), QString("xx"));
        view->key(Qt::Key_Escape);
        QTRY_COMPARE(XRouter::router().depth(), 1);
    }

    // Escape closes the panel on top, and only that one: the name editor first, then the
    // account panel beneath it.
    void escapeClosesTheTopPanelOnly_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("layers"); // what each panel shows, bottom to top
        QTest::newRow("new chat") << "newChat" << QStringList{"namePage"};
        QTest::newRow("add API key") << "apiKey" << QStringList{"addKeySheet"};
        QTest::newRow("prompt editor") << "prompt" << QStringList{"promptSheet"};
        QTest::newRow("settings") << "settings" << QStringList{"settingsSurface"};
        QTest::newRow("change name over the account") << "rename" << QStringList{"accountPanel", "nameEditor"};
    }
    void escapeClosesTheTopPanelOnly()
    {
        QFETCH(QString, dialog);
        QFETCH(QStringList, layers);
        QVERIFY(openLayout(false));
        QTRY_VERIFY_WITH_TIMEOUT(row("Alpha"), serviceWait);
        openDialog(dialog);
        QTRY_VERIFY(shownItem(layers.constLast()));
        QTRY_VERIFY(!view->findItem("router")->property("busy").toBool());
        for (qsizetype top = layers.size() - 1; top >= 0; --top) {
            view->key(Qt::Key_Escape);
            QTRY_VERIFY2(!view->findItem(layers[top]), qPrintable(layers[top])); // closed and gone
            for (qsizetype below = 0; below < top; ++below)
                QVERIFY2(shownItem(layers[below]), qPrintable(layers[below]));
        }
        QTRY_COMPARE(XRouter::router().depth(), 1);
        QTRY_COMPARE(Dialogs::instance().count(), 0);
    }

    // Ctrl+N opens the new-chat sheet, ready for the name.
    void ctrlNOpensTheNewChatSheet()
    {
        QVERIFY(openLayout(false));
        QTRY_VERIFY_WITH_TIMEOUT(row("Alpha"), serviceWait);
        QTest::keyClick(view->window(), Qt::Key_N, Qt::ControlModifier);
        QQuickItem *name = nullptr;
        QTRY_VERIFY((name = shownItem("nameField")) && view->isOnTop(name));
        QTRY_VERIFY(hasTheKeys(name));
        view->key(Qt::Key_Escape);
        QTRY_COMPARE(Dialogs::instance().count(), 0);
    }

    // Ctrl+Tab and Alt+Down open the next chat of the list, Ctrl+Shift+Tab and Alt+Up the one
    // before, round from the last to the first and back.
    void keysSwitchToTheNeighbouringChat_data()
    {
        QTest::addColumn<int>("from"); // the row opened first; -1 is the last
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Tab") << 0 << int(Qt::Key_Tab) << ctrl << 1;
        QTest::newRow("Ctrl+Tab from the last") << -1 << int(Qt::Key_Tab) << ctrl << 0;
        QTest::newRow("Ctrl+Shift+Tab") << 1 << int(Qt::Key_Backtab) << ctrlShift << 0;
        QTest::newRow("Ctrl+Shift+Tab from the first") << 0 << int(Qt::Key_Backtab) << ctrlShift << -1;
        QTest::newRow("Alt+Down") << 1 << int(Qt::Key_Down) << int(Qt::AltModifier) << 2;
        QTest::newRow("Alt+Up") << 2 << int(Qt::Key_Up) << int(Qt::AltModifier) << 1;
    }
    void keysSwitchToTheNeighbouringChat()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, to);
        QVERIFY(openLayout(false));
        QTRY_VERIFY_WITH_TIMEOUT(rows().size() >= 3, serviceWait);
        const QStringList order = shownOrder();
        const QString first = order.at(from < 0 ? order.size() - 1 : from);
        const QString next = order.at(to < 0 ? order.size() - 1 : to);
        openChat(first, false);
        QTest::keyClick(view->window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(shownItem("chatTitle")->property("text").toString(), next);
        QTRY_VERIFY(row(next)->property("selected").toBool());
        QVERIFY(!row(first)->property("selected").toBool());
    }
};

QTEST_MAIN(ChatScreensViewTest)
#include "tst_chat_screens_view.moc"
