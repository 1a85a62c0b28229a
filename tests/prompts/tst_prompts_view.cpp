// The prompt library and the prompt editor offscreen against the development service: adding,
// changing, deleting and installing prompts as the user does it, the read-only view, the editor's
// checks and layouts, and the tab indicator's geometry.

#include "ServiceAccount.h"
#include "DevServiceProcess.h"

#include "chat/ChatPageState.h"
#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "database/PromptProvider.h"
#include "event/AppEvents.h"
#include "network/Api.h"
#include "pages/prompts/CustomUnderlineTabIndicator.h"
#include "pages/prompts/PromptRows.h"
#include "pages/prompts/PromptsAddChangeState.h"
#include "pages/prompts/PromptsPageState.h"
#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ShellSetup.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QAbstractItemModelTester>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// Registers the Norvo QML types; initTestCase calls it before loading the window whose QML imports
// Norvo.
void qml_register_types_Norvo();

namespace {

// Depth-first search for the first visible item with the given object name; a hidden match is
// skipped but its children are still searched. A null result is how the tests tell that something
// is not on screen.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Depth-first search over the visual tree for a T that is a direct QObject child of an item. Each
// item's QObject children, which need not be among its childItems, are asked first, then its
// visual children are visited.
template<typename T>
T *findState(QQuickItem *root)
{
    if (T *state = root->findChild<T *>(QString(), Qt::FindDirectChildrenOnly))
        return state;
    for (QQuickItem *child : root->childItems()) {
        if (T *found = findState<T>(child))
            return found;
    }
    return nullptr;
}

// A row's text without the break marks of the list screens.
QString plain(const QVariant &text)
{
    // U+200B is removed before trimming, and trimming means a title of one space reads as "" here,
    // as changedPromptShowsNewTitleInPlace expects.
    return text.toString().remove(QChar(0x200B)).trimmed();
}

// Titles of all rows in order, read through TitleRole of column 0 and cleaned by plain.
QStringList titles(const QAbstractItemModel *model)
{
    QStringList list;
    for (int row = 0; row < model->rowCount(); ++row)
        list << plain(model->index(row, 0).data(PromptRows::TitleRole));
    return list;
}

} // namespace

// The test functions share one service account, one window and one prompts page, and run in the
// order declared. Each builds on the data the previous ones left: first an empty own list, then
// the added space-title prompt, "Poet", the chat that uses it, and the later renames.
class TestPromptsView : public QObject {
    Q_OBJECT

private:
    // The development service runs for the whole test case. documents is a temporary directory
    // handed to the app through NORVO_DOCUMENTS_DIR.
    DevServiceProcess service { { QStringLiteral("--pace-ms"), QStringLiteral("0") } };
    QTemporaryDir documents;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    PromptsPageState *prompts = nullptr;

    QQuickItem *root() { return window->contentItem(); }

    // Clicks the centre of the item in window coordinates. A failed QVERIFY here only leaves this
    // helper; the failure is recorded and the calling test carries on.
    void click(QQuickItem *item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }

    // Waits for the editor's sheet and returns it.
    QQuickItem *waitForSheet()
    {
        // The wait condition stores the found item in sheet as a side effect; after five seconds
        // without a sheet the result is null.
        QQuickItem *sheet = nullptr;
        if (!QTest::qWaitFor([&] { return (sheet = findItem(root(), QStringLiteral("promptSheet"))) != nullptr; }, 5000))
            return nullptr;
        return sheet;
    }

    void setField(QQuickItem *sheet, const char *name, const QString &text)
    {
        // Sets the text property directly, so no key events are sent.
        QQuickItem *field = findItem(sheet, QString::fromLatin1(name));
        QVERIFY(field);
        field->setProperty("text", text);
    }

    QString field(QQuickItem *sheet, const char *name)
    {
        QQuickItem *item = findItem(sheet, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    // The editor counts as closed when the router is back to the home page alone, no dialog is
    // open and no loading indicator shows.
    void editorClosed()
    {
        QTRY_COMPARE(XRouter::router().depth(), 1);
        QTRY_COMPARE(Dialogs::instance().count(), 0);
        QVERIFY(!XLoading::isShowing());
    }

private slots:
    void initTestCase()
    {
        // Order matters. The documents directory and service URL are set before the cache and any
        // service call, the texts and English language are in place before catalogue texts are
        // read, and the QML types are registered before the window is loaded.
        QVERIFY(documents.isValid());
        qputenv("NORVO_DOCUMENTS_DIR", documents.path().toUtf8());
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        CacheManager::instance().initCache();
        QVERIFY(ShellSetup::loadTexts());
        NorvoLocalManager::of().setLanguageCode(QStringLiteral("en"));
        ShellSetup::setStyle();
        qml_register_types_Norvo();
        engine.addImportPath(QStringLiteral("qrc:/"));
        ShellSetup::prepareEngine(engine);
        // A 390 by 844 Android phone is the default platform; cleanup restores it after
        // editorLayout changes it.
        Platform::instance().overrideOperatingSystem(QStringLiteral("android"));
        Platform::instance().overrideWindowSize(QSizeF(390, 844));

        // The process id in the email gives each running process its own address, so registering
        // does not hit an account made by another run.
        const QString email = QStringLiteral("prompts.%1@example.org").arg(QCoreApplication::applicationPid());
        const QString userId = registerAccount(service, email, "secret 1", "Prompts");
        QVERIFY(!userId.isEmpty());
        LoginManager::instance().saveUserId(userId);
        LoginManager::instance().saveToken(userId);

        // The router starts from home only, so the later depth checks count from 1.
        XRouter::router().resetForTesting();
        XRouter::router().go("home");
        engine.loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Norvo
            ApplicationWindow {
                width: 390; height: 844; visible: true
                RouterView { anchors.fill: parent }
                OverlayHost {}
            }
        )");
        QCOMPARE(engine.rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        // The home shows the prompts tab, which builds it.
        EventBusUtil::getInstance().post(TabBarCheckEvent(1));
        // Polls until the prompts page has been built and its state can be found.
        QTRY_VERIFY((prompts = findState<PromptsPageState>(root())));
        QTRY_VERIFY(findItem(root(), "promptList") || findItem(root(), "emptyView"));
    }

    void init()
    {
        // Waits for any load started by the previous test to finish.
        QTRY_VERIFY(!prompts->loading());
    }

    void cleanup()
    {
        // Closes leftover dialogs and pages, so a failed test does not leave the editor open for
        // the next.
        while (Dialogs::instance().count() > 0)
            Dialogs::instance().closeTop();
        while (XRouter::router().depth() > 1)
            XRouter::router().pop();
        Platform::instance().overrideOperatingSystem(QStringLiteral("android"));
        Platform::instance().overrideWindowSize(QSizeF(390, 844));
    }

    void emptyOwnListShowsEmptyViewAndCommunityStillLists()
    {
        // The freshly registered account has no own prompts, so the own tab shows the empty view;
        // the community tab still lists the service's prompts.
        QCOMPARE(prompts->ownRows().rowCount(), 0);
        QTRY_VERIFY(findItem(root(), "emptyView"));
        QVERIFY(!findItem(root(), "promptList"));

        click(findItem(root(), "promptsTab1"));
        QTRY_VERIFY(prompts->communityRows().rowCount() > 0);
        QTRY_VERIFY(findItem(root(), "promptList"));
        QVERIFY(!findItem(root(), "emptyView"));

        click(findItem(root(), "promptsTab0"));
        QTRY_VERIFY(findItem(root(), "emptyView"));
    }

    void fieldChecksInOrder_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("desc");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("toast");
        const NorvoLocalManager &texts = NorvoLocalManager::of();
        // The fields are checked title, description, content, and the toast names the first empty
        // one; a single space counts as a title, so that row reports the missing description.
        QTest::newRow("all empty") << "" << "" << "" << texts.addPromptTitlePlaceNull();
        QTest::newRow("title only") << "T" << "" << "" << texts.addPromptDescPlaceNull();
        QTest::newRow("no content") << "T" << "D" << "" << texts.addPromptContentPlaceNull();
        QTest::newRow("space is a title") << " " << "" << "C" << texts.addPromptDescPlaceNull();
        QTest::newRow("description missing only") << "T" << "" << "C" << texts.addPromptDescPlaceNull();
    }

    void fieldChecksInOrder()
    {
        QFETCH(QString, title);
        QFETCH(QString, desc);
        QFETCH(QString, content);
        QFETCH(QString, toast);
        // A standalone editor in add mode; the toast is reset to "-" first so a missing toast
        // fails the comparison.
        PromptsAddChangeState editor;
        editor.setParams({{"isAdd", "1"}});
        ToastUtil::show(QStringLiteral("-"));
        editor.commit(title, desc, content);
        QCOMPARE(ToastUtil::instance().text(), toast);
        QVERIFY(!XLoading::isShowing()); // nothing was sent
    }

    void addedPromptAppearsInOwnList()
    {
        // The own list is still empty, so the add button is the one on the empty view.
        click(findItem(root(), "promptsTab0"));
        click(findItem(root(), "emptyAddButton"));
        QQuickItem *sheet = waitForSheet();
        QVERIFY(sheet);
        QCOMPARE(findItem(sheet, "editorHeading")->property("text").toString(), NorvoLocalManager::of().addPromptAdd());
        // A title of one space passes the checks and is sent as typed.
        setField(sheet, "promptTitleField", " ");
        setField(sheet, "promptDescField", "Answers in haiku");
        setField(sheet, "promptContentField", "Reply only in haiku.\nNever in prose.");
        click(findItem(sheet, "commitButton"));
        editorClosed();
        QTRY_COMPARE(prompts->ownRows().rowCount(), 1);
        QCOMPARE(prompts->ownRows().prompts().at(0).promptTitle, " ");
        QCOMPARE(prompts->ownRows().prompts().at(0).promptContent, "Reply only in haiku.\nNever in prose.");
        QTRY_VERIFY(findItem(root(), "promptList"));
    }

    void changedPromptShowsNewTitleInPlace()
    {
        // "Poet" is added through the API rather than the screen; after the reload it comes first,
        // and the one-space title reads as "" through plain.
        QVERIFY(await<BaseModel>([](auto done) { Api::addPrompts("Poet", "Writes poems", "You are a poet.", done); }));
        prompts->getUserData();
        QTRY_COMPARE(titles(prompts->ownPrompts()), QStringList({"Poet", ""}));

        // Row 1 is the one-space prompt added by the previous test, so the editor opens in edit
        // mode with its fields filled.
        prompts->openOwn(1);
        QQuickItem *sheet = waitForSheet();
        QVERIFY(sheet);
        QCOMPARE(findItem(sheet, "editorHeading")->property("text").toString(), NorvoLocalManager::of().addPromptEdit());
        QCOMPARE(field(sheet, "promptTitleField"), " ");
        QCOMPARE(field(sheet, "promptDescField"), "Answers in haiku");
        setField(sheet, "promptTitleField", "Haiku master");
        click(findItem(sheet, "commitButton"));
        editorClosed();
        // The change keeps the prompt's place; the row on screen shows the new title.
        QTRY_COMPARE(titles(prompts->ownPrompts()), QStringList({"Poet", "Haiku master"}));
        QList<QQuickItem *> rows;
        // std::function lets the lambda call itself; it gathers every visible row title inside the
        // list.
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == "rowTitle" && item->isVisible())
                rows << item;
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(findItem(root(), "promptList"));
        QStringList shown;
        for (QQuickItem *row : rows)
            shown << plain(row->property("text"));
        QVERIFY2(shown.contains("Haiku master"), qPrintable(shown.join('|')));
    }

    void deletingPromptUsedByChatIsRefused()
    {
        // Row 0 is "Poet". A chat is created that uses it, and after confirmation the deletion is
        // refused with a toast naming that chat, leaving both rows in place.
        // chatShowsEditedPromptTitle later opens this chat.
        QTRY_COMPARE(prompts->ownRows().rowCount(), 2);
        const QString promptId = prompts->ownRows().prompts().at(0).promptId;
        auto chat = await<AddChatModel>([&](auto done) { Api::addChat("Evening verses", promptId, done); });
        QVERIFY(chat && chat->respCode == "1");

        prompts->deletePrompt(0);
        QCOMPARE(Dialogs::instance().count(), 1);
        QCOMPARE(Dialogs::instance().panel(0).value("message").toString(), NorvoLocalManager::of().promptsDeleteAlertContent());
        Dialogs::instance().confirm(Dialogs::instance().panel(0).value("panelId").toInt());
        QTRY_COMPARE(ToastUtil::instance().text(), PromptsPageState::usedByChatText("Evening verses"));
        QVERIFY(ToastUtil::instance().text().contains("Evening verses"));
        QTRY_VERIFY(!XLoading::isShowing());
        QCOMPARE(prompts->ownRows().rowCount(), 2);
        QCOMPARE(prompts->ownRows().prompts().at(0).promptId, promptId);
    }

    void deletingUnusedPromptRemovesIt()
    {
        // Row 1 is "Haiku master", which no chat uses; after it goes, the local PromptProvider
        // list holds one prompt as well.
        QTRY_COMPARE(prompts->ownRows().rowCount(), 2);
        prompts->deletePrompt(1);
        Dialogs::instance().confirm(Dialogs::instance().panel(0).value("panelId").toInt());
        QTRY_COMPARE(titles(prompts->ownPrompts()), QStringList({"Poet"}));
        QTRY_VERIFY(!prompts->loading());
        QCOMPARE(titles(prompts->ownPrompts()), QStringList({"Poet"}));
        QCOMPARE(PromptProvider::promptList.size(), 1);
    }

    void installedCommunityPromptIsMarkedAndOwned()
    {
        prompts->selectTab(1);
        QTRY_VERIFY(prompts->communityRows().rowCount() > 0);
        QTRY_VERIFY(!prompts->loading());
        const PromptRows &community = prompts->communityRows();
        // Picks the first community row not yet marked installed.
        int row = -1;
        for (int i = 0; i < community.rowCount() && row < 0; ++i) {
            if (!community.index(i).data(PromptRows::InstalledRole).toBool())
                row = i;
        }
        QVERIFY(row >= 0);
        const QString title = community.prompts().at(row).promptTitle;
        prompts->comInstall(row);
        QTRY_VERIFY(community.index(row).data(PromptRows::InstalledRole).toBool());
        QTRY_VERIFY(titles(prompts->ownPrompts()).contains(title));
        QTRY_VERIFY(!XLoading::isShowing());

        // An installed prompt's button does nothing. The refresh after the installation may have
        // reordered the community list: find the prompt again.
        QTRY_VERIFY(!prompts->loading());
        int installedRow = -1;
        for (int i = 0; i < community.rowCount(); ++i) {
            if (community.prompts().at(i).promptTitle == title)
                installedRow = i;
        }
        QVERIFY(installedRow >= 0);
        QVERIFY(community.index(installedRow).data(PromptRows::InstalledRole).toBool());
        // A second install of the installed prompt shows no loading indicator.
        prompts->comInstall(installedRow);
        QVERIFY(!XLoading::isShowing());
        // The community tab is still shown, and the service now reports the prompt as taken over.
        QCOMPARE(prompts->tabIndex(), 1);
        prompts->getComData();
        QTRY_VERIFY(!prompts->loading());
        QVERIFY(prompts->communityRows().index(row).data(PromptRows::InstalledRole).toBool());
    }

    void readOnlyViewHasNoButton()
    {
        // The read-only view opened from the community tab has the look heading, no commit button
        // and a read-only inner input, and it closes through its close button.
        prompts->selectTab(1);
        QTRY_VERIFY(prompts->communityRows().rowCount() > 0);
        const PromptInfo shown = prompts->communityRows().prompts().at(0);
        prompts->openCommunity(0);
        QQuickItem *sheet = waitForSheet();
        QVERIFY(sheet);
        QCOMPARE(findItem(sheet, "editorHeading")->property("text").toString(), NorvoLocalManager::of().addPromptLook());
        QVERIFY(!findItem(sheet, "commitButton"));
        QCOMPARE(field(sheet, "promptTitleField"), shown.promptTitle);
        QCOMPARE(field(sheet, "promptContentField"), shown.promptContent);
        QQuickItem *title = findItem(sheet, "promptTitleField");
        QVERIFY(title->property("input").value<QObject *>()->property("readOnly").toBool());
        click(findItem(sheet, "closeButton"));
        editorClosed();
    }

    void editorWithoutDataShowsDataError()
    {
        // The editor route pushed without parameters shows the literal data-error text as a toast
        // and closes itself.
        ToastUtil::show(QStringLiteral("-"));
        XRouter::router().push("addChangePromptsName", {});
        QTRY_COMPARE(ToastUtil::instance().text(), QStringLiteral("数据错误"));
        editorClosed();
    }

    void editorLayout_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("asDialog");
        // A phone gets a full-width sheet; a 1080 by 720 desktop gets a dialog 480 wide.
        QTest::newRow("phone") << "android" << QSizeF(390, 844) << false;
        QTest::newRow("desktop") << "linux" << QSizeF(1080, 720) << true;
    }

    void editorLayout()
    {
        QFETCH(QString, os);
        QFETCH(QSizeF, size);
        QFETCH(bool, asDialog);
        Platform::instance().overrideOperatingSystem(os);
        Platform::instance().overrideWindowSize(size);
        prompts->addPrompt();
        QQuickItem *sheet = waitForSheet();
        QVERIFY(sheet);
        QCOMPARE(Dialogs::instance().panel(0).value("asDialog").toBool(), asDialog);
        // The sheet width is rounded to compare with the window's whole width in pixels.
        QTRY_COMPARE(qRound(sheet->width()), asDialog ? 480 : window->width());
        // A tap on the barrier closes the sheet, and with it the page.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
        editorClosed();
    }

    void promptsCheckEventShowsCommunity()
    {
        // Starts from the own tab so the event's switch to the community tab is seen; switching
        // back at the end leaves the own tab for later tests.
        prompts->selectTab(0);
        QTRY_VERIFY(!prompts->loading());
        QCOMPARE(prompts->tabIndex(), 0);
        EventBusUtil::getInstance().post(PromptsCheckEvent(1));
        QTRY_COMPARE(prompts->tabIndex(), 1);
        QTRY_VERIFY(!prompts->loading());
        QVERIFY(prompts->communityRows().rowCount() > 0);
        prompts->selectTab(0);
    }

    void chatShowsEditedPromptTitle()
    {
        // The account's first chat is the one created in deletingPromptUsedByChatIsRefused, whose
        // prompt is "Poet".
        auto list = await<SyncChatListModel>([](auto done) { Api::syncChatList("", done); });
        QVERIFY(list && !list->chatList.isEmpty());
        const ChatInfoModel chat = list->chatList.constFirst();
        QVERIFY(!chat.promptId.isEmpty());
        XRouter::router().push("chat", {{"uuid", chat.chatId}, {"chatName", chat.chatName}, {"maxTokens", "1000"},
                                        {"needContext", "true"}, {"promptId", chat.promptId}});
        ChatPageState *chatState = nullptr;
        QTRY_VERIFY((chatState = findState<ChatPageState>(root())));
        QTRY_COMPARE(chatState->promptTitle(), QStringLiteral("Poet"));

        // The prompt row of the chat's settings popup opens the editor for the chat's prompt.
        chatState->openPromptEditor();
        QQuickItem *sheet = waitForSheet();
        QVERIFY(sheet);
        QCOMPARE(field(sheet, "promptTitleField"), "Poet");
        setField(sheet, "promptTitleField", "Court poet");
        click(findItem(sheet, "commitButton"));
        // After the commit only the editor closes: the chat page stays, leaving a router depth of
        // 2, and its prompt title and label follow the rename.
        QTRY_COMPARE(XRouter::router().depth(), 2);
        QTRY_COMPARE(chatState->promptTitle(), QStringLiteral("Court poet"));
        QQuickItem *label = findItem(root(), "promptLabel");
        QVERIFY(label);
        QTRY_VERIFY(labelText(label).contains("Court poet"));
    }

private:
    // Returns the first non-empty text property among the label's direct children; the label's own
    // text is not read.
    static QString labelText(QQuickItem *label)
    {
        for (QQuickItem *child : label->childItems()) {
            const QString text = child->property("text").toString();
            if (!text.isEmpty())
                return text;
        }
        return {};
    }

private slots:
    void indicatorLine_data()
    {
        QTest::addColumn<QRectF>("tab");
        QTest::addColumn<QMarginsF>("insets");
        QTest::addColumn<qreal>("length");
        QTest::addColumn<qreal>("stroke");
        QTest::addColumn<QLineF>("line");
        // Centred under the tab, the stroke's centre half a stroke above the inset bottom.
        QTest::newRow("prompts tab bar") << QRectF(6, 0, 60, 30) << QMarginsF(0, 0, 0, 1) << qreal(28) << qreal(2)
                                         << QLineF(23, 28, 49, 28);
        // Take the first row: the tab runs from x 6 to 66, centre 36. Half the length, 14, gives
        // 22 to 50, and each end moves in by half the stroke to 23 and 49; y is 30 - 1 - 2/2 = 28.
        // In the third row the left inset of 20 moves the centre to 20 + 80/2 = 60.
        QTest::newRow("no insets") << QRectF(0, 0, 100, 40) << QMarginsF() << qreal(20) << qreal(4)
                                   << QLineF(42, 38, 58, 38);
        QTest::newRow("side insets move the centre") << QRectF(0, 0, 100, 40) << QMarginsF(20, 0, 0, 0) << qreal(20)
                                                     << qreal(2) << QLineF(51, 39, 69, 39);
    }

    void indicatorLine()
    {
        QFETCH(QRectF, tab);
        QFETCH(QMarginsF, insets);
        QFETCH(qreal, length);
        QFETCH(qreal, stroke);
        QFETCH(QLineF, line);
        QCOMPARE(CustomUnderlineTabIndicator::lineFor(tab, insets, length, stroke), line);
    }

    void indicatorInterpolates()
    {
        // At t = 0.5 each part is the midpoint. Strokes 2 and 4 give 3, insets (0,0,0,0) and
        // (10,0,0,2) give (5,0,0,1), red 0 and 200 give 100, and green 0 and 100 give 50. At t = 1
        // the result equals b.
        CustomUnderlineTabIndicator::Decoration a{QColor(0, 0, 0), 2, QMarginsF(0, 0, 0, 0)};
        CustomUnderlineTabIndicator::Decoration b{QColor(200, 100, 0), 4, QMarginsF(10, 0, 0, 2)};
        const auto mid = CustomUnderlineTabIndicator::Decoration::lerp(a, b, 0.5);
        QCOMPARE(mid.strokeWidth, 3.0);
        QCOMPARE(mid.insets, QMarginsF(5, 0, 0, 1));
        QCOMPARE(mid.color.red(), 100);
        QCOMPARE(mid.color.green(), 50);
        QCOMPARE(CustomUnderlineTabIndicator::Decoration::lerp(a, b, 1).insets, b.insets);
    }

    void rowsModelIsConsistent()
    {
        PromptRows rows;
        // The tester checks the model's signals and data on every change made below.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rows.rowCount(), 0);
        PromptInfo a;
        a.promptId = "a";
        a.promptTitle = "Alpha";
        PromptInfo b = a;
        b.promptId = "b";
        // isUsed "1" is what InstalledRole reports as true.
        b.isUsed = "1";
        rows.setPrompts({a, b, a});
        QCOMPARE(rows.rowOf("a"), 0);
        QVERIFY(rows.index(1).data(PromptRows::InstalledRole).toBool());
        // With rows a, b, a, rowOf gives the first "a", row 0; removing it leaves b, a, so the
        // remaining "a" is at row 1.
        rows.removeAt(rows.rowOf("a"));
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(rows.rowOf("a"), 1); // only the first one went
        rows.setInstalled(1);
        QVERIFY(rows.index(1).data(PromptRows::InstalledRole).toBool());
        // A row of -1 removes nothing.
        rows.removeAt(-1);
        QCOMPARE(rows.rowCount(), 2);
    }
};

QTEST_MAIN(TestPromptsView)
#include "tst_prompts_view.moc"
