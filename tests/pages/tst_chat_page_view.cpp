// The chat screen offscreen against the development service: a question typed and sent shows the
// streamed reply rendered as Markdown blocks, with its tips line, and the input is emptied; a
// reply with angle brackets outside code is drawn whole; links are drawn in the accent colour;
// scrolling up with the wheel loads the older messages of a long chat down to the first one.
// The message box grows up to 40 % of the pane and then scrolls, keeps a draft per chat; stop and
// retry have their own row; a "thinking" indicator holds the reply's place; a user who scrolled up
// stays put while a reply grows and gets a "jump to latest" control; quotes, tables and headings
// are drawn as a reader expects; one selection runs across the blocks of a reply. The
// conversation tools (hover toolbar, code copy, edit and regenerate, export, shortcuts) work
// through the pointer and the keyboard.

#include "AwaitReply.h"
#include "DevServiceProcess.h"
#include "OffscreenQuickWindow.h"

#include "chat/ChatExporter.h"
#include "chat/ChatPageState.h"
#include "chat/GrowingText.h"
#include "chat/MarkdownBlockModel.h"
#include "chat/ReplyRowLayout.h"
#include "chat/MessageBuilder.h"
#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "database/MessageProvider.h"
#include "network/Api.h"
#include "shell/NorvoLocalManager.h"
#include "shell/SaveFileChoice.h"
#include "shell/ShellSetup.h"
#include "shell/ThemeHost.h"
#include "shell/XRouter.h"

#include <QAbstractItemModel>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QRegularExpression>
#include <QUuid>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

constexpr QRgb accent = 0xFF337BF6;

bool shown(QQuickItem *item)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() == 0)
            return false;
    }
    return item != nullptr;
}

// What a Markdown block draws: its laid-out document.
QTextDocument *documentOf(QQuickItem *edit)
{
    auto *document = edit->property("textDocument").value<QQuickTextDocument *>();
    return document ? document->textDocument() : nullptr;
}

// The text a message's delegate draws, block after block.
QString drawnText(QQuickItem *delegate)
{
    QStringList blocks;
    for (QQuickItem *edit : OffscreenQuickWindow::findItems(delegate, QStringLiteral("markdownBlock"))) {
        if (shown(edit))
            blocks << documentOf(edit)->toPlainText();
    }
    return blocks.join(QLatin1Char('\n'));
}

bool hasAnchor(QQuickItem *delegate)
{
    for (QQuickItem *edit : OffscreenQuickWindow::findItems(delegate, QStringLiteral("markdownBlock"))) {
        for (QTextBlock block = documentOf(edit)->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().isAnchor())
                    return true;
            }
        }
    }
    return false;
}

// The paragraph drawn at `scenePoint` by one of the delegate's Markdown blocks; empty when none is.
QString paragraphAt(QQuickItem *delegate, QPointF scenePoint)
{
    for (QQuickItem *edit : OffscreenQuickWindow::findItems(delegate, QStringLiteral("markdownBlock"))) {
        const QPointF local = edit->mapFromScene(scenePoint);
        if (!shown(edit) || !edit->contains(local))
            continue;
        int position = 0;
        QMetaObject::invokeMethod(edit, "positionAt", Q_RETURN_ARG(int, position), Q_ARG(qreal, local.x()),
                                  Q_ARG(qreal, local.y()));
        return documentOf(edit)->findBlock(position).text();
    }
    return {};
}

// A colour within a small distance of `wanted` (antialiased glyph edges blend with the bubble).
bool near(QRgb colour, QRgb wanted, int tolerance = 24)
{
    return std::abs(qRed(colour) - qRed(wanted)) <= tolerance && std::abs(qGreen(colour) - qGreen(wanted)) <= tolerance
        && std::abs(qBlue(colour) - qBlue(wanted)) <= tolerance;
}

} // namespace

class TestChatPageView : public QObject {
    Q_OBJECT

private:
    DevServiceProcess service { { QStringLiteral("--pace-ms"), QStringLiteral("0"), QStringLiteral("--verbose") } };
    QTemporaryDir documents;
    OffscreenQuickWindow view { { 390, 844 } };

    // A new chat holding `texts`, oldest first, every second one a question; opened as the route.
    QString openChatWith(const QStringList &texts)
    {
        const QString chatId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        MessageProvider store(chatId);
        const MessageBuilder builder(QStringLiteral("Stored"));
        for (qsizetype i = 0; i < texts.size(); ++i)
            store.insertMessage(i % 2 == 0 ? builder.agentReplyMsg(QString(), texts[i]) : builder.questionMsg(texts[i]), QString());
        openChat(chatId);
        return chatId;
    }

    static void openChat(const QString &chatId)
    {
        XRouter::router().push("chat", {{"uuid", chatId}, {"chatName", "Stored"}, {"maxTokens", "1000"},
                                        {"needContext", "true"}, {"promptId", ""}});
    }

    // The last shown item named `name`: the one of the chat on top.
    QQuickItem *onTop(const QString &name) const
    {
        const QList<QQuickItem *> items = OffscreenQuickWindow::findItems(view.contentItem(), name);
        for (auto it = items.crbegin(); it != items.crend(); ++it) {
            if (shown(*it))
                return *it;
        }
        return nullptr;
    }

    static QRectF sceneRect(QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // The chat on top, still, with its input focused by a click.
    QQuickItem *focusedInput()
    {
        QQuickItem *list = nullptr;
        if (!QTest::qWaitFor([&] { return (list = topConversation()) && list->property("count").toInt() > 0; }))
            return nullptr;
        QQuickItem *input = onTop("input");
        if (!input)
            return nullptr;
        view.click(input);
        return QTest::qWaitFor([&] { return input->hasActiveFocus(); }) ? input : nullptr;
    }

    void sendTyped(const QString &text)
    {
        QQuickItem *input = focusedInput();
        QVERIFY(input);
        view.type(text);
        view.key(Qt::Key_Return);
        QTRY_COMPARE(input->property("text").toString(), QString());
    }

    // The cursor of the message box lies inside the part of the box that is shown.
    bool caretShown(QQuickItem *input) const
    {
        QQuickItem *box = onTop("inputScroller");
        const QRectF caret = input->mapRectToScene(input->property("cursorRectangle").toRectF());
        return box && sceneRect(box).adjusted(-1, -1, 1, 1).contains(caret);
    }

    // A press, a move in steps and a release, as a mouse drags.
    void drag(QPointF from, QPointF to)
    {
        QQuickWindow *window = view.window();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        const int steps = 10;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(window, (from + (to - from) * (double(i) / steps)).toPoint(), 16);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 16);
    }

    void saveScreenshot(const QString &name) const
    {
        if (const QByteArray out = qgetenv("NORVO_SCREENSHOT_DIR"); !out.isEmpty())
            view.window()->grabWindow().save(QDir(QString::fromLocal8Bit(out)).filePath(name + ".png"));
    }

    // With NORVO_SCREENSHOT_DIR set: the screen as it is now, at phone and desktop sizes, light
    // and dark, as <name>-<phone|desktop>-<light|dark>.png.
    void saveScreenshotsInEveryForm(const QString &name)
    {
        if (qEnvironmentVariableIsEmpty("NORVO_SCREENSHOT_DIR"))
            return;
        const QSize phone = view.window()->size();
        for (const QSize size : {phone, QSize(1080, 720)}) {
            view.window()->resize(size);
            QTRY_COMPARE(view.contentItem()->width(), qreal(size.width()));
            for (const bool dark : {false, true}) {
                ThemeHost::instance().setMode(dark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light);
                saveScreenshot(QStringLiteral("%1-%2-%3").arg(name, size == phone ? "phone" : "desktop", dark ? "dark" : "light"));
            }
        }
        ThemeHost::instance().setMode(NorvoTheme::Mode::light);
        view.window()->resize(phone);
        QTRY_COMPARE(view.contentItem()->width(), qreal(phone.width()));
    }

    // The conversation of the chat on top, once its stack is still.
    QQuickItem *topConversation() const
    {
        QQuickItem *stack = view.findItem("router");
        if (!stack || stack->property("busy").toBool())
            return nullptr;
        const QList<QQuickItem *> lists = OffscreenQuickWindow::findItems(view.contentItem(), "conversation");
        return lists.isEmpty() || !shown(lists.constLast()) ? nullptr : lists.constLast();
    }

    static QQuickItem *delegateAt(QQuickItem *list, int index)
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    }

    // A message's text from the model (row 0 the newest): its delegate is gone once scrolled away.
    static QString messageText(QQuickItem *list, int row)
    {
        const auto *model = list->property("model").value<QAbstractItemModel *>();
        if (!model || model->rowCount() <= row)
            return {};
        const QModelIndex index = model->index(row, 0);
        // A reply that arrives shows its growing text; its message takes the text once complete.
        if (const auto *growing = qobject_cast<GrowingText *>(index.data(model->roleNames().key("growingText")).value<QObject *>()))
            return growing->view().toString();
        return index.data(model->roleNames().key("text")).toString();
    }
    static QString newestText(QQuickItem *list) { return messageText(list, 0); }

    // Whether some of `item` lies inside the list's visible area.
    static bool inViewport(QQuickItem *list, QQuickItem *item)
    {
        if (!item || !item->isVisible())
            return false;
        const QRectF area = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
        return area.bottom() > 0 && area.top() < list->height();
    }

    void closeTopChat()
    {
        const int depth = XRouter::router().depth();
        QVERIFY(XRouter::router().pop());
        QTRY_COMPARE(XRouter::router().depth(), depth - 1);
        QTRY_VERIFY(!view.findItem("router")->property("busy").toBool());
    }

    ulong wheelTime = 0;
    void wheelUp(QQuickItem *list) { turnWheel(list, 3); }
    void wheelDown(QQuickItem *list) { turnWheel(list, -3); }
    void turnWheel(QQuickItem *list, int notches)
    {
        // Notches a fifth of a second after the last, as a hand turns a wheel.
        wheelTime += 200;
        view.turnWheel(list, notches, wheelTime);
    }

    // Two fingers on a touchpad, as the platform reports them: pixel steps between a begin and an
    // end, each a display frame after the last.
    void swipe(QQuickItem *list, int pixels, Qt::ScrollPhase phase)
    {
        const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        const QPoint delta(0, pixels);
        QWheelEvent event(at, view.window()->mapToGlobal(at), delta, delta, Qt::NoButton, Qt::NoModifier, phase, false,
                          Qt::MouseEventSynthesizedBySystem);
        wheelTime += 16;
        event.setTimestamp(wheelTime);
        QGuiApplication::sendEvent(view.window(), &event);
    }

    // A message row drawn whole inside the list, with `roomBelow` pixels of the list below it (a
    // row that leaves the view is let go at once: the conversation makes no rows out of sight).
    static QQuickItem *rowInside(QQuickItem *list, qreal roomBelow = 0)
    {
        const QRectF area = sceneRect(list).adjusted(0, 0, 0, -roomBelow);
        for (int row = 0; row < list->property("count").toInt(); ++row) {
            QQuickItem *item = delegateAt(list, row);
            if (item && item->isVisible() && area.contains(sceneRect(item)))
                return item;
        }
        return nullptr;
    }

    void hover(QQuickItem *item)
    {
        QTest::mouseMove(view.window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // A chat of ten pages of stored messages, for the tests that scroll through its pages; a
    // binding loop in the paging fails them.
    static constexpr int pagedChatSize = 10 * MessageProvider::pageSize;
    void openPagedChat()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
        QStringList texts;
        for (int i = 1; i <= pagedChatSize; ++i)
            texts << QStringLiteral("Message %1\nwith a second line").arg(i);
        openChatWith(texts);
    }

    // The paged chat's first message is loaded and in view.
    static bool pagedChatFirstShown(QQuickItem *list)
    {
        QQuickItem *oldest = delegateAt(list, list->property("count").toInt() - 1);
        return oldest && oldest->property("text").toString().startsWith("Message 1\n") && inViewport(list, oldest);
    }

    // An item of the chat on top (the chats below have items of the same names).
    QQuickItem *onTopChat(const char *objectName) const
    {
        QQuickItem *page = topConversation();
        while (page && !page->inherits("QQuickPage"))
            page = page->parentItem();
        return page ? named(page, objectName) : nullptr;
    }

    // A test's rows: the light and the dark theme.
    static void addThemes()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Shortcuts go to the window that has the keyboard.
    void activateWindow()
    {
        view.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view.window()));
    }

    static QQuickItem *bubbleOf(QQuickItem *delegate)
    {
        return delegate->property("bubble").value<QQuickItem *>();
    }

    static QQuickItem *named(QQuickItem *root, const char *objectName)
    {
        return OffscreenQuickWindow::findItem(root, QString::fromLatin1(objectName));
    }

    // How often the service's request log shows a chat request with this context.
    int contextLogged(const QByteArray &roles)
    {
        const QByteArray line = "context /stream/chat entries=" + QByteArray::number(roles.count(',') + 1) + " roles=" + roles + "\n";
        return int(service.consoleOutput().count(line));
    }

    static QStringList storedTexts(const QString &chatId)
    {
        QStringList texts;
        MessageProvider store(chatId);
        for (const ChatMessage &message : MessageProvider::messagesOf(store.latestMessage()))
            texts.prepend(message.text); // oldest first
        return texts;
    }

    // Types a question into the message box and sends it with Return; waits for the whole reply.
    void ask(QQuickItem *list, const QString &question)
    {
        activateWindow();
        view.window()->contentItem()->forceActiveFocus();
        QTest::keyClick(view.window(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(view.waitForItem("input")->hasActiveFocus());
        QTest::keyClick(view.window(), Qt::Key_A, Qt::ControlModifier);
        view.type(question);
        const int before = list->property("count").toInt();
        view.key(Qt::Key_Return);
        waitForReplyTo(list, question, before);
    }

    // The service's reply quotes the question it was sent. A long reply's rows come a frame's
    // worth at a time, also after it is complete, and push the messages above it up: it is
    // there as the user sees it once all of them are shown.
    void waitForReplyTo(QQuickItem *list, const QString &question, int countBefore)
    {
        QTRY_VERIFY_WITH_TIMEOUT(list->property("count").toInt() >= countBefore + 1 && delegateAt(list, 0)
                                     && delegateAt(list, 0)->property("text").toString().contains(question)
                                     && !delegateAt(list, 0)->property("isUser").toBool()
                                     && !onTopChat("stopRetry")->isVisible() && allRowsShown(delegateAt(list, 0)),
                                 20000);
        waitForLayoutToSettle(list);
    }

    // Shown rows are laid out and placed at the frames that follow: the conversation stands still
    // once a frame moves nothing in it.
    void waitForLayoutToSettle(QQuickItem *list)
    {
        qreal height = -1;
        while (height != list->property("contentHeight").toReal()) {
            height = list->property("contentHeight").toReal();
            QSignalSpy frame(view.window(), &QQuickWindow::frameSwapped);
            view.window()->update();
            QVERIFY(frame.wait());
        }
    }

    static bool allRowsShown(QQuickItem *message)
    {
        const QList<MarkdownBlockModel *> rows = message->findChildren<MarkdownBlockModel *>();
        return std::all_of(rows.cbegin(), rows.cend(), [](const MarkdownBlockModel *model) { return model->isComplete(); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(documents.isValid());
        qputenv("NORVO_DOCUMENTS_DIR", documents.path().toUtf8());
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        qputenv("NORVO_OPENAI_URL", service.rootUrl().toUtf8());
        CacheManager::instance().initCache();

        const QString email = QStringLiteral("view.%1@example.org").arg(QCoreApplication::applicationPid());
        QVERIFY(await<BaseModel>([&](auto done) { Api::checkEmail(email, done); }));
        const QString code = service.waitForCode(email);
        QVERIFY(await<BaseModel>([&](auto done) { Api::checkEmailCode(email, code, done); }));
        auto registered = await<BaseModel>([&](auto done) { Api::register_(email, "secret 1", "View", done); });
        QVERIFY(registered && registered->respCode == "1");
        LoginManager::instance().saveUserId(registered->userId);
        LoginManager::instance().saveToken(registered->userId);
        auto added = await<AddChatModel>([](auto done) { Api::addChat("Markdown", "", done); });
        QVERIFY(added && added->respCode == "1");
        auto list = await<SyncChatListModel>([](auto done) { Api::syncChatList("", done); });
        QVERIFY(list && !list->chatList.isEmpty());
        const QString chatId = list->chatList.constFirst().chatId;

        XRouter::router().resetForTesting();
        XRouter::router().go("home");
        XRouter::router().push("chat", {{"uuid", chatId}, {"chatName", "Markdown"}, {"maxTokens", "1000"},
                                        {"needContext", "true"}, {"promptId", ""}});
        QVERIFY2(view.load(), qPrintable(view.errorText()));
    }

    void cleanup()
    {
        QVERIFY(service.resetControls());
    }

    void streamedReplyIsShownAsMarkdown()
    {
        QQuickItem *input = nullptr;
        QTRY_VERIFY((input = view.findItem("input")));
        QQuickItem *title = view.findItem("chatTitle");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), "Markdown");
        QVERIFY(!view.findItem("promptLabel")->isVisible());

        input->setProperty("text", "Show me a table and some code");
        QQuickItem *page = input;
        while (page && !page->inherits("QQuickPage"))
            page = page->parentItem();
        while (page && !QMetaObject::invokeMethod(page, "sendInput"))
            page = page->parentItem();
        QVERIFY(page);
        QCOMPARE(input->property("text").toString(), QString());

        // The reply arrives as Markdown blocks with the tips line under it.
        auto tipsShown = [&] {
            const QList<QQuickItem *> texts = OffscreenQuickWindow::collect(view.contentItem(), "QQuickText");
            for (QQuickItem *text : texts) {
                if (text->objectName() == "tipsLine" && text->isVisible() && text->property("text").toString().contains("tokens"))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(tipsShown(), 20000);
        const QList<QQuickItem *> edits = OffscreenQuickWindow::findItems(view.contentItem(), "markdownBlock");
        int markdownBlocks = 0;
        for (QQuickItem *edit : edits) {
            if (edit->property("textFormat").toInt() == 3 /* MarkdownText */ && !documentOf(edit)->isEmpty())
                ++markdownBlocks;
        }
        QVERIFY2(markdownBlocks >= 1, qPrintable(QString::number(markdownBlocks)));
        QTRY_VERIFY(!view.findItem("stopRetry")->isVisible());
        QVERIFY(view.findItem("sendButton")->isVisible() == false); // empty input
    }

    void replyIsDrawnWithEveryCharacter_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("drawn"); // pieces of the drawn text, in order

        QTest::newRow("generic type") << "Use Vec<T> for lists; then continue." << QStringList{"Use Vec<T> for lists; then continue."};
        QTest::newRow("nested generics") << "A Map<String, List<Integer>> maps names." << QStringList{"A Map<String, List<Integer>> maps names."};
        QTest::newRow("tag in a list") << "- item with <div> inside\n- second item" << QStringList{"item with <div> inside", "second item"};
        QTest::newRow("inline markup tags") << "Say <b>bold</b> and <i>x</i> here." << QStringList{"Say <b>bold</b> and <i>x</i> here."};
        QTest::newRow("html block") << "<div>\nblock text\n</div>\n\nafter" << QStringList{"<div>", "block text", "</div>", "after"};
        QTest::newRow("image tag") << "See <img src=\"x.png\"> there" << QStringList{"See <img src=\"x.png\"> there"};
        QTest::newRow("link tag") << "A <a href=\"http://example.org\">site</a> link" << QStringList{"A <a href=\"http://example.org\">site</a> link"};
        QTest::newRow("comparisons") << "if a < b > c then" << QStringList{"if a < b > c then"};
        QTest::newRow("unclosed bracket") << "x <y and the rest of the line" << QStringList{"x <y and the rest of the line"};
        QTest::newRow("comment opener") << "before <!-- not a comment\n\nafter" << QStringList{"before <!-- not a comment", "after"};
        // Character references are Markdown: they stand for their character.
        QTest::newRow("entities") << "Tom &amp; Jerry &lt;div&gt;" << QStringList{"Tom & Jerry <div>"};
        QTest::newRow("table") << "| Type | Use |\n|---|---|\n| Vec<T> | <div> |" << QStringList{"Type", "Use", "Vec<T>", "<div>"};
        QTest::newRow("quote") << "> quoted Option<T> stays\n> and <span>this</span>" << QStringList{"quoted Option<T> stays", "and <span>this</span>"};
        QTest::newRow("heading") << "## Heading with <T> inside" << QStringList{"Heading with <T> inside"};
        QTest::newRow("code stays code") << "Call `f<T>()` then\n\n```cpp\nstd::vector<int> v;\n```" << QStringList{"Call f<T>() then"};
    }

    void replyIsDrawnWithEveryCharacter()
    {
        QFETCH(QString, markdown);
        QFETCH(QStringList, drawn);
        openChatWith({markdown});
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 1);
        QQuickItem *reply = nullptr;
        QTRY_VERIFY((reply = delegateAt(list, 0)) && !drawnText(reply).isEmpty());
        const QString text = drawnText(reply);
        qsizetype from = 0;
        for (const QString &piece : drawn) {
            const qsizetype at = text.indexOf(piece, from);
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("\"%1\" not drawn in \"%2\"").arg(piece, text)));
            from = at + piece.size();
        }
        // Raw HTML makes no image and no link.
        QVERIFY(!text.contains(QChar::ObjectReplacementCharacter));
        QVERIFY(!hasAnchor(reply));
        QVERIFY(view.saveForLook(QStringLiteral("chat-reply-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'))));
        closeTopChat();
    }

    void linksAreDrawnInTheAccentColour_data() { addThemes(); }

    void linksAreDrawnInTheAccentColour()
    {
        QFETCH(bool, dark);
        ThemeHost::instance().setMode(dark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light);
        openChatWith({"[WWWWWWWWWWWWWWWWWWWWWWWW](https://example.org/)"});
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 1);
        QQuickItem *reply = nullptr;
        QTRY_VERIFY((reply = delegateAt(list, 0)) && hasAnchor(reply));
        QQuickItem *edit = OffscreenQuickWindow::findItem(reply, "markdownBlock");
        QVERIFY(edit);
        // The link's glyphs, as drawn: the strongest pixels in the accent, none in another blue.
        const QRectF area = edit->mapRectToScene(QRectF(0, 0, edit->width(), edit->height()));
        QImage grab;
        int accentPixels = 0;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            grab = view.window()->grabWindow();
            accentPixels = 0;
            const QRect pixels = area.toAlignedRect().intersected(grab.rect());
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    if (near(grab.pixel(x, y), accent))
                        ++accentPixels;
                }
            }
            return accentPixels > 20;
        }()), 10000);
        ThemeHost::instance().setMode(NorvoTheme::Mode::light);
        closeTopChat();
    }

    void hoverToolbarShowsTheTimeAndCopies_data() { addThemes(); }

    void hoverToolbarShowsTheTimeAndCopies()
    {
        QFETCH(bool, dark);
        ThemeHost::instance().setMode(dark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light);
        openChatWith({"Welcome", "Stored question", "Stored **reply**"});
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 3);
        QQuickItem *question = nullptr;
        QQuickItem *reply = nullptr;
        QTRY_VERIFY((question = delegateAt(list, 1)) && (reply = delegateAt(list, 0)));
        QTest::mouseMove(view.window(), QPoint(1, 1)); // the pointer off every message
        QTRY_VERIFY(!OffscreenQuickWindow::findShown(list, "messageToolbar"));

        hover(bubbleOf(question));
        QQuickItem *toolbar = nullptr;
        QTRY_VERIFY((toolbar = OffscreenQuickWindow::findShown(question, "messageToolbar")));
        const qint64 createdAt = question->property("createdAt").toLongLong();
        QCOMPARE(named(toolbar, "messageTime")->property("text").toString(),
                 QDateTime::fromMSecsSinceEpoch(createdAt).toString("yyyy-MM-dd hh:mm:ss"));
        QQuickItem *copy = named(toolbar, "messageCopy");
        QVERIFY(view.isOnTop(copy));
        QVERIFY(OffscreenQuickWindow::isShown(named(toolbar, "messageEdit")));
        QVERIFY(!OffscreenQuickWindow::isShown(named(toolbar, "messageRegenerate")));
        saveScreenshot(QStringLiteral("hover-toolbar-%1").arg(dark ? "dark" : "light"));

        QGuiApplication::clipboard()->setText("before");
        view.click(copy);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("Stored question"));

        // The reply's toolbar: its Markdown is copied, and it can be regenerated.
        hover(bubbleOf(reply));
        QQuickItem *replyToolbar = nullptr;
        QTRY_VERIFY((replyToolbar = OffscreenQuickWindow::findShown(reply, "messageToolbar"))
                    && !OffscreenQuickWindow::findShown(question, "messageToolbar"));
        QVERIFY(OffscreenQuickWindow::isShown(named(replyToolbar, "messageRegenerate")));
        QVERIFY(!OffscreenQuickWindow::isShown(named(replyToolbar, "messageEdit")));
        view.click(named(replyToolbar, "messageCopy"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("Stored **reply**"));
        ThemeHost::instance().setMode(NorvoTheme::Mode::light);
        closeTopChat();
    }

    void codeBlockCopyButton_data() { addThemes(); }

    void codeBlockCopyButton()
    {
        QFETCH(bool, dark);
        ThemeHost::instance().setMode(dark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light);
        openChatWith({"Run this:\n\n```python\nprint('hi')\n```"});
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 1);
        QQuickItem *reply = nullptr;
        QTRY_VERIFY((reply = delegateAt(list, 0)) && named(reply, "codeCopy"));
        QCOMPARE(named(reply, "codeLanguage")->property("text").toString(), QString("python"));
        QQuickItem *copy = named(reply, "codeCopy");
        QVERIFY(view.isOnTop(copy));
        QGuiApplication::clipboard()->setText("before");
        view.click(copy);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("print('hi')"));
        const QList<QQuickItem *> labels = OffscreenQuickWindow::collect(copy, "QQuickText");
        QVERIFY(!labels.isEmpty());
        QCOMPARE(labels.first()->property("text").toString(), NorvoLocalManager::of().codeCopied());
        saveScreenshot(QStringLiteral("code-copy-%1").arg(dark ? "dark" : "light"));
        ThemeHost::instance().setMode(NorvoTheme::Mode::light);
        closeTopChat();
    }

    // Edit and regenerate through the toolbar: the screen and the store lose the replaced
    // messages, and the service's request log shows that the context lost them as well.
    void editAndRegenerateReplaceTheNewestExchange()
    {
        const QString chatId = openChatWith({"Welcome"});
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 1);
        ask(list, "First question");
        const int fresh = contextLogged("user");

        // The long reply pushes the question above the view: the user scrolls up to it. A wheel
        // turn flicks the list on for a while, so the question counts as shown only once the
        // list is at rest: a pointer put on it while it still moves may end up elsewhere.
        // Out of view, the question's row may not be made at all: it is looked up once shown.
        const auto questionShown = [&] {
            QQuickItem *row = delegateAt(list, 1);
            return row && view.isOnTop(bubbleOf(row));
        };
        for (int notch = 0; notch < 30 && !questionShown(); ++notch) {
            wheelUp(list);
            QTRY_VERIFY(!list->property("moving").toBool());
        }
        QVERIFY(questionShown());
        QQuickItem *question = delegateAt(list, 1);
        hover(bubbleOf(question));
        QQuickItem *edit = nullptr;
        QTRY_VERIFY((edit = OffscreenQuickWindow::findShown(question, "messageEdit")));
        QVERIFY(view.isOnTop(edit));
        view.click(edit);
        QQuickItem *input = onTopChat("input");
        QVERIFY(input);
        QTRY_COMPARE(input->property("text").toString(), QString("First question"));
        QTRY_VERIFY(OffscreenQuickWindow::isShown(view.waitForItem("editingBar")));
        QTRY_VERIFY(input->hasActiveFocus());
        QTest::keyClick(view.window(), Qt::Key_A, Qt::ControlModifier);
        view.type("Edited question");
        view.key(Qt::Key_Return);
        waitForReplyTo(list, "Edited question", 2);
        QCOMPARE(list->property("count").toInt(), 3);
        QVERIFY(!OffscreenQuickWindow::isShown(onTopChat("editingBar")));
        QCOMPARE(storedTexts(chatId).mid(0, 2), (QStringList{"Welcome", "Edited question"}));
        QCOMPARE(storedTexts(chatId).size(), 3);
        QTRY_COMPARE(contextLogged("user"), fresh + 1); // the first exchange left the context

        QQuickItem *reply = delegateAt(list, 0);
        const QString oldReplyId = reply->property("messageId").toString();
        hover(bubbleOf(reply));
        QQuickItem *regenerate = nullptr;
        QTRY_VERIFY((regenerate = OffscreenQuickWindow::findShown(reply, "messageRegenerate")));
        view.click(regenerate);
        QTRY_VERIFY_WITH_TIMEOUT(delegateAt(list, 0) && delegateAt(list, 0)->property("messageId").toString() != oldReplyId
                                     && !delegateAt(list, 0)->property("isUser").toBool()
                                     && delegateAt(list, 0)->property("text").toString().contains("Edited question")
                                     && !onTopChat("stopRetry")->isVisible(),
                                 20000);
        QCOMPARE(list->property("count").toInt(), 3);
        QCOMPARE(storedTexts(chatId).size(), 3);
        QTRY_COMPARE(contextLogged("user"), fresh + 2);

        // A next question goes with the exchange as it stands now.
        const int continued = contextLogged("user,assistant,user");
        ask(list, "Next question");
        QTRY_COMPARE(contextLogged("user,assistant,user"), continued + 1);
        closeTopChat();
    }

    void keyboardShortcuts_data() { addThemes(); }

    void keyboardShortcuts()
    {
        QFETCH(bool, dark);
        ThemeHost::instance().setMode(dark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light);
        openChatWith({"Welcome", "Question", "Newest **reply**"});
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 3);
        activateWindow();

        QGuiApplication::clipboard()->setText("before");
        QTest::keyClick(view.window(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("Newest **reply**"));

        QQuickItem *input = view.waitForItem("input");
        // A chat opens with the keys in its message box: they are taken away first.
        input->setFocus(false);
        view.window()->contentItem()->forceActiveFocus();
        QTRY_VERIFY(!input->hasActiveFocus());
        QTest::keyClick(view.window(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(input->hasActiveFocus());

        QTest::keyClick(view.window(), Qt::Key_Slash, Qt::ControlModifier);
        QQuickItem *title = view.waitForItem("shortcutsTitle");
        QVERIFY(title);
        QTRY_VERIFY(view.isOnTop(title));
        QQuickItem *copyRow = view.waitForItem("shortcutRow_copyReply");
        QVERIFY(OffscreenQuickWindow::isShown(copyRow));
        QStringList rowTexts;
        for (QQuickItem *text : OffscreenQuickWindow::collect(copyRow, "QQuickText"))
            rowTexts << text->property("text").toString();
        QCOMPARE(rowTexts, (QStringList{NorvoLocalManager::of().shortcutCopyReply(), "Ctrl+Shift+C"}));
        QObject *panel = view.window()->findChild<QObject *>("shortcutsPanel");
        QVERIFY(panel);
        QTRY_VERIFY(panel->property("opened").toBool()); // its opening animation done
        saveScreenshot(QStringLiteral("shortcuts-panel-%1").arg(dark ? "dark" : "light"));
        QTest::keyClick(view.window(), Qt::Key_Escape);
        QTRY_VERIFY(!OffscreenQuickWindow::isShown(title));
        ThemeHost::instance().setMode(NorvoTheme::Mode::light);
        closeTopChat();
    }

    // Escape closes an open panel first; only then does it stop the reply being received.
    void escapeClosesThePanelThenStopsTheReply()
    {
        openChatWith({"Welcome"});
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 1);
        QVERIFY(service.control(R"({"paceMs":300})"));
        activateWindow();
        QTest::keyClick(view.window(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(view.waitForItem("input")->hasActiveFocus());
        view.type("A slow question");
        view.key(Qt::Key_Return);
        QQuickItem *stopRetry = onTopChat("stopRetry");
        QTRY_VERIFY_WITH_TIMEOUT(stopRetry->isVisible() && stopRetry->property("text").toString().contains(NorvoLocalManager::of().regenerateStop()), 20000);

        QTest::keyClick(view.window(), Qt::Key_Slash, Qt::ControlModifier);
        QQuickItem *title = view.waitForItem("shortcutsTitle");
        QTRY_VERIFY(title && view.isOnTop(title));
        QTest::keyClick(view.window(), Qt::Key_Escape);
        QObject *panel = view.window()->findChild<QObject *>("shortcutsPanel");
        QVERIFY(panel);
        QTRY_VERIFY(!panel->property("visible").toBool()); // closed, its closing animation included
        QVERIFY(stopRetry->property("text").toString().contains(NorvoLocalManager::of().regenerateStop()));

        QTest::keyClick(view.window(), Qt::Key_Escape);
        QTRY_VERIFY(stopRetry->property("text").toString().contains(NorvoLocalManager::of().regenerate()));
        QVERIFY(service.resetControls());
        QVERIFY(service.control(R"({"paceMs":0})"));
        closeTopChat();
    }

    void exportThroughTheMenu()
    {
        const QString chatId = openChatWith({"Welcome", "Question", "Reply"});
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 3);
        const QString path = documents.filePath("exported.md");
        SaveFileChoice::instance().setAnswerer([path](const QString &, const QStringList &, const auto &answer) { answer(path); });
        view.click(view.waitForItem("exportButton"));
        QQuickItem *markdown = view.waitForItem("exportMarkdown");
        QVERIFY(markdown);
        QTRY_VERIFY(view.isOnTop(markdown));
        view.click(markdown);
        QTRY_VERIFY(QFile::exists(path));
        SaveFileChoice::instance().setAnswerer(nullptr);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString expected = "# Stored\n\n";
        MessageProvider store(chatId);
        std::vector<ChatMessage> messages = MessageProvider::messagesOf(store.latestMessage());
        std::reverse(messages.begin(), messages.end());
        for (const ChatMessage &message : messages) {
            expected += QString("### ")
                        + (message.author.id == "111" ? NorvoLocalManager::of().exportRoleUser()
                                                      : NorvoLocalManager::of().exportRoleAssistant())
                        + " · "
                        + QDateTime::fromMSecsSinceEpoch(*message.createdAt).toString("yyyy-MM-dd HH:mm:ss") + "\n\n"
                        + message.text + "\n\n";
        }
        QCOMPARE(QString::fromUtf8(file.readAll()), expected);
        closeTopChat();
    }


    // The phone layout: a long press on a message opens its menu, on the text as well (which
    // takes presses to select), and Copy puts the message's text on the clipboard.
    void longPressOpensTheMessageMenu_data()
    {
        QTest::addColumn<int>("row"); // 0 the newest
        QTest::addColumn<QString>("text");
        QTest::newRow("reply") << 0 << "The **reply** to copy";
        QTest::newRow("question") << 1 << "A question to copy";
    }
    void longPressOpensTheMessageMenu()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        Platform::instance().overrideOperatingSystem("android");
        Platform::instance().overrideWindowSize(QSizeF(390, 844));
        openChatWith({"Welcome", "A question to copy", "The **reply** to copy"});
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 3);
        QQuickItem *message = nullptr;
        QTRY_VERIFY((message = delegateAt(list, row)) && view.isOnTop(bubbleOf(message)));
        // On the first line of the text, where a press would start a selection.
        QQuickItem *bubble = bubbleOf(message);
        const QPoint at = bubble->mapToScene(QPointF(bubble->width() / 2, 20)).toPoint();
        QVERIFY(view.itemOnTopAt(at)->inherits("QQuickTextEdit"));

        QTest::mousePress(view.window(), Qt::LeftButton, Qt::NoModifier, at);
        QQuickItem *copy = nullptr;
        QTRY_VERIFY((copy = view.findItem("messageMenuCopy")) && OffscreenQuickWindow::isShown(copy) && view.isOnTop(copy));
        // It opens at the finger: its first row just below it (shifted sideways to stay inside).
        const QRectF copyArea = sceneRect(copy);
        QVERIFY2(std::abs(copyArea.top() - at.y()) < 40 && copyArea.left() <= at.x() && at.x() <= copyArea.right(),
                 qPrintable(QStringLiteral("%1,%2 for %3,%4").arg(copyArea.x()).arg(copyArea.y()).arg(at.x()).arg(at.y())));
        QTest::mouseRelease(view.window(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(OffscreenQuickWindow::isShown(copy));
        QVERIFY(view.saveForLook(QStringLiteral("message-menu-phone-%1").arg(row)));
        QGuiApplication::clipboard()->setText("before");
        view.click(copy);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), text);
        QTRY_VERIFY(!OffscreenQuickWindow::isShown(copy));
        Platform::instance().resetOverrides();
        closeTopChat();
    }

    // Exporting a big chat shows its progress above the message box while it runs, then the
    // finished state: the bar gone, the toast naming the file, and every message in the file. The
    // export is held after its first piece until the bar is drawn.
    void exportOfABigChatShowsItsProgress()
    {
        constexpr int count = 3000;
        const QString chatId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            MessageProvider store(chatId);
            const MessageBuilder builder(QStringLiteral("Stored"));
            CacheManager::instance().db()->transaction([&] {
                for (int i = 0; i < count; ++i) {
                    const QString text = QStringLiteral("Message %1").arg(i);
                    store.insertMessage(i % 2 ? builder.agentReplyMsg(QString(), text) : builder.questionMsg(text), QString());
                }
            });
        }
        openChat(chatId);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() > 0);
        QQuickItem *page = list;
        while (page && !page->inherits("QQuickPage"))
            page = page->parentItem();
        QVERIFY(page);
        auto *state = page->findChild<ChatPageState *>();
        QVERIFY(state);
        QQuickItem *progress = onTopChat("exportProgress");
        QVERIFY(progress && !shown(progress));

        const QString path = documents.filePath("big.json");
        bool held = false;
        QString drawnWhileRunning;
        SaveFileChoice::instance().setAnswerer([&](const QString &, const QStringList &, const auto &answer) {
            answer(path);
            auto *exporter = state->findChild<ChatExporter *>();
            QVERIFY(exporter);
            connect(exporter, &ChatExporter::progressed, exporter, [&](qint64 done) {
                if (held || done == 0)
                    return;
                held = true;
                // Nothing more is written while this waits: the next piece is asked for after it.
                if (QTest::qWaitFor([&] { return shown(progress) && view.isOnTop(progress); }, 10000)) {
                    for (QQuickItem *label : OffscreenQuickWindow::collect(progress, "QQuickText"))
                        drawnWhileRunning += label->property("text").toString();
                }
            });
        });
        view.click(onTopChat("exportButton"));
        QQuickItem *json = view.waitForItem("exportJson");
        QVERIFY(json);
        QTRY_VERIFY(view.isOnTop(json));
        view.click(json);
        QTRY_VERIFY(held);
        const int share = int(std::lround(100.0 * double(ChatExporter::chunkRows) / count));
        QCOMPARE(drawnWhileRunning, NorvoLocalManager::of().exportProgress().arg(share));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(progress), 20000);
        SaveFileChoice::instance().setAnswerer(nullptr);

        QQuickItem *toast = view.findItem("toastText");
        QTRY_VERIFY(shown(toast));
        QCOMPARE(toast->property("text").toString(), NorvoLocalManager::of().exportDone().arg(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray messages = QJsonDocument::fromJson(file.readAll()).object().value("messages").toArray();
        QCOMPARE(messages.size(), count);
        closeTopChat();
    }

    void scrollingUpLoadsOlderMessagesDownToTheFirst()
    {
        QQuickItem *list = nullptr;
        openPagedChat();
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == MessageProvider::pageSize);
        QTRY_VERIFY(delegateAt(list, 0) && delegateAt(list, 0)->property("text").toString().startsWith("Message 200\n"));
        QVERIFY(inViewport(list, delegateAt(list, 0)));

        const auto firstShown = [&] { return pagedChatFirstShown(list); };
        for (int turn = 0; turn < 2000 && !firstShown(); ++turn) {
            const int before = list->property("count").toInt();
            wheelUp(list);
            QTRY_VERIFY(!list->property("moving").toBool());
            const int after = list->property("count").toInt();
            if (after > before) {
                // A page came in above (while the view was still well below the top): the reading
                // position stays among the messages loaded before, it does not jump into the page.
                const auto readingBefore = [&] {
                    for (int row = 0; row < before; ++row) {
                        if (inViewport(list, delegateAt(list, row)))
                            return true;
                    }
                    return false;
                };
                QVERIFY2(readingBefore(), qPrintable(QStringLiteral("jumped when %1 messages came in").arg(after - before)));
                QVERIFY(!list->property("atYBeginning").toBool());
            }
        }
        QVERIFY2(firstShown(), qPrintable(QStringLiteral("%1 messages shown, at the top: %2")
                                              .arg(list->property("count").toInt())
                                              .arg(list->property("atYBeginning").toBool())));
        QCOMPARE(list->property("count").toInt(), 200);
        QVERIFY(view.saveForLook(QStringLiteral("chat-top-of-200")));

        // At the oldest, scrolling on asks for nothing more.
        wheelUp(list);
        QTRY_VERIFY(!list->property("moving").toBool());
        QCOMPARE(list->property("count").toInt(), 200);
        QVERIFY(firstShown());
        closeTopChat();
    }

    // The next older page comes in while the top is still a screen away: a turning wheel runs on
    // into the older messages, and the view never stops at its top while older ones are stored.
    void olderPagesComeInBeforeTheTopIsReached()
    {
        QQuickItem *list = nullptr;
        openPagedChat();
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() >= MessageProvider::pageSize);
        QTRY_VERIFY(delegateAt(list, 0) && inViewport(list, delegateAt(list, 0)));
        QTRY_VERIFY(!list->property("moving").toBool() && !list->property("atYBeginning").toBool());

        QSignalSpy topReached(list, SIGNAL(atYBeginningChanged()));
        const int pages = 4 * MessageProvider::pageSize;
        for (int turn = 0; turn < 500 && list->property("count").toInt() < pages; ++turn) {
            wheelUp(list);
            QTRY_VERIFY(!list->property("moving").toBool());
            QVERIFY2(topReached.isEmpty(), qPrintable(QStringLiteral("the top was reached with %1 messages loaded")
                                                          .arg(list->property("count").toInt())));
        }
        QVERIFY(list->property("count").toInt() >= pages);
        closeTopChat();
    }

    // Two fingers swiping up a touchpad carry the view through every older page to the first
    // message: each step moves the rows drawn by the fingers' distance, also the steps in which a
    // page comes in (nothing jumps), and the top is not reached while older messages are stored.
    void touchpadSwipesRunThroughThePagesToTheFirstMessage()
    {
        QQuickItem *list = nullptr;
        openPagedChat();
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == MessageProvider::pageSize);
        QTRY_VERIFY(delegateAt(list, 0) && inViewport(list, delegateAt(list, 0)));
        QTRY_VERIFY(!list->property("moving").toBool());

        QSignalSpy topReached(list, SIGNAL(atYBeginningChanged()));
        QSignalSpy frames(view.window(), &QQuickWindow::frameSwapped);
        const auto firstShown = [&] { return pagedChatFirstShown(list); };
        // Strokes shorter than the two views' height the view keeps loaded above it while it moves.
        constexpr int step = 80;
        constexpr int strokeSteps = 8;
        for (int stroke = 0; stroke < 100 && !firstShown(); ++stroke) {
            swipe(list, 0, Qt::ScrollBegin);
            for (int i = 0; i < strokeSteps; ++i) {
                // A row that stays in view through the step, which moves the rows down.
                const QPointer<QQuickItem> row = rowInside(list, 2 * step);
                QVERIFY(row);
                const qreal before = sceneRect(row).bottom();
                const int loadedBefore = list->property("count").toInt();
                swipe(list, step, Qt::ScrollUpdate);
                // The step drawn, with what the event loop did meanwhile (a page read, its rows laid out).
                const qsizetype drawn = frames.size();
                view.window()->update();
                QTRY_VERIFY(frames.size() > drawn);
                QVERIFY2(row, "a row moved out of the view by a single step");
                // The first steps of a stroke only start it. Rows settle their height a frame
                // after they are made, which moves the rows above them by a few pixels; a page
                // drawn in at the wrong place moves them by its height, and a drag held back at
                // a top it started with by half a step or more.
                if (i < 2 || loadedBefore == pagedChatSize)
                    continue;
                QVERIFY2(qAbs(sceneRect(row).bottom() - before - step) < step * 3 / 8,
                         qPrintable(QStringLiteral("a row moved by %1 px for a step of %2, %3 then %4 messages loaded")
                                        .arg(sceneRect(row).bottom() - before)
                                        .arg(step)
                                        .arg(loadedBefore)
                                        .arg(list->property("count").toInt())));
                QVERIFY2(topReached.isEmpty(), qPrintable(QStringLiteral("the top was reached with %1 messages loaded")
                                                              .arg(list->property("count").toInt())));
            }
            swipe(list, 0, Qt::ScrollEnd);
        }
        QTRY_VERIFY(firstShown());
        QCOMPARE(list->property("count").toInt(), pagedChatSize);
        QVERIFY(view.saveForLook(QStringLiteral("chat-swiped-to-first")));
        closeTopChat();
    }


    // The empty message box's hint is drawn in the theme's secondary text colour, in light and
    // in dark.
    void messageBoxHintUsesTheSecondaryTextColour_data() { addThemes(); }
    void messageBoxHintUsesTheSecondaryTextColour()
    {
        QFETCH(bool, dark);
        ThemeHost::instance().setMode(dark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light);
        openChatWith({"Hello"});
        QQuickItem *input = nullptr;
        QTRY_VERIFY(topConversation() && (input = onTopChat("input")));
        QCOMPARE(input->property("text").toString(), QString());
        QQuickItem *hint = nullptr;
        for (QQuickItem *text : OffscreenQuickWindow::collect(input, "QQuickText")) {
            if (shown(text) && text->property("text").toString() == input->property("placeholderText").toString())
                hint = text;
        }
        QVERIFY(hint);
        const QRgb wanted = ThemeHost::instance().colors().secondaryTextColor.rgb();
        const auto drawnInWanted = [&] {
            const QImage frame = view.window()->grabWindow();
            const QRect area = sceneRect(hint).toAlignedRect() & frame.rect();
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (near(frame.pixel(x, y), wanted, 12))
                        return true;
                }
            }
            return false;
        };
        QTRY_VERIFY(drawnInWanted());
        saveScreenshot(QStringLiteral("message-box-hint-%1").arg(dark ? "dark" : "light"));
        ThemeHost::instance().setMode(NorvoTheme::Mode::light);
        closeTopChat();
    }

    void messageBoxGrowsThenScrollsInside()
    {
        openChatWith({"Hello"});
        QQuickItem *input = focusedInput();
        QVERIFY(input);
        QQuickItem *box = onTop("inputScroller");
        QQuickItem *list = topConversation();
        const qreal oneLine = box->height();
        QQuickItem *page = list;
        while (page && !page->inherits("QQuickPage"))
            page = page->parentItem();
        QVERIFY(page);
        const qreal limit = page->height() * 0.4;

        // Shift+Return starts a new line: the box grows with its text.
        view.type("first line");
        QTest::keyClick(view.window(), Qt::Key_Return, Qt::ShiftModifier);
        view.type("second line");
        QTRY_VERIFY(box->height() > oneLine);
        QCOMPARE(input->property("text").toString(), QString("first line\nsecond line"));
        QVERIFY(caretShown(input));

        // Thirty lines: it stops at 40 % of the pane and scrolls inside, the caret at the end in view.
        for (int line = 3; line <= 30; ++line) {
            QTest::keyClick(view.window(), Qt::Key_Return, Qt::ShiftModifier);
            view.type(QStringLiteral("line %1").arg(line));
        }
        QTRY_VERIFY(qAbs(box->height() - limit) <= 1);
        QTRY_VERIFY2(caretShown(input), "the caret left the box");
        QVERIFY(list->height() >= page->height() * 0.3); // the conversation keeps its room
        saveScreenshot("chat-draft-30-lines");

        // A pasted hundred lines: same height, the end in view, the send control on top and working.
        QStringList hundred;
        for (int line = 1; line <= 100; ++line)
            hundred << QStringLiteral("pasted %1").arg(line);
        QGuiApplication::clipboard()->setText(hundred.join('\n'));
        QTest::keyClick(view.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view.window(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(input->property("text").toString(), hundred.join('\n'));
        QVERIFY(qAbs(box->height() - limit) <= 1);
        QTRY_VERIFY2(caretShown(input), "the caret left the box after the paste");
        QQuickItem *send = onTop("sendButton");
        QVERIFY(send && view.isOnTop(send));

        // Return sends it all.
        view.key(Qt::Key_Return);
        QTRY_COMPARE(input->property("text").toString(), QString());
        QTRY_VERIFY(qAbs(box->height() - oneLine) <= 1);
        QTRY_COMPARE_WITH_TIMEOUT(messageText(list, 1), hundred.join('\n'), 20000);
        closeTopChat();
    }

    void draftsAreKeptPerChat()
    {
        const QString first = openChatWith({"First chat"});
        QQuickItem *input = focusedInput();
        QVERIFY(input);
        view.type("half a thought");
        closeTopChat();

        const QString second = openChatWith({"Second chat"});
        QVERIFY((input = focusedInput()));
        QCOMPARE(input->property("text").toString(), QString());
        view.type("other words");
        closeTopChat();

        openChat(first);
        QTRY_VERIFY((input = onTop("input")) && topConversation());
        QCOMPARE(input->property("text").toString(), QString("half a thought"));
        // Typing goes on where the draft ends.
        QVERIFY((input = focusedInput()));
        QTest::keyClick(view.window(), Qt::Key_End, Qt::ControlModifier);
        view.type(" more");
        QCOMPARE(input->property("text").toString(), QString("half a thought more"));
        // Sent, it is no draft any more.
        view.key(Qt::Key_Return);
        QTRY_COMPARE(input->property("text").toString(), QString());
        closeTopChat();

        openChat(first);
        QTRY_VERIFY((input = onTop("input")) && topConversation());
        QCOMPARE(input->property("text").toString(), QString());
        closeTopChat();
        openChat(second);
        QTRY_VERIFY((input = onTop("input")) && topConversation());
        QCOMPARE(input->property("text").toString(), QString("other words"));
        closeTopChat();
    }

    // From the send to the first word the reply's place shows the indicator, and stop works then.
    void thinkingIndicatorHoldsTheReplysPlace()
    {
        openChatWith({"Hello"});
        QVERIFY(service.control(R"({"holdReplies": true})"));
        sendTyped("Are you there");
        QQuickItem *list = topConversation();
        QTRY_VERIFY(delegateAt(list, 0) && delegateAt(list, 0)->property("isUser").toBool());

        QQuickItem *indicator = nullptr;
        QTRY_VERIFY((indicator = onTop("thinkingIndicator")));
        QTRY_VERIFY(view.isOnTop(indicator));
        // Under the question, in view, where the reply will come.
        const QRectF question = sceneRect(delegateAt(list, 0));
        QTRY_VERIFY(sceneRect(indicator).top() >= question.bottom());
        QVERIFY(sceneRect(list).contains(sceneRect(indicator)));
        QQuickItem *stop = onTop("stopRetry");
        QVERIFY(stop && view.isOnTop(stop));
        QCOMPARE(stop->property("text").toString(), "■  " + NorvoLocalManager::of().text("regenerateStop"));
        saveScreenshotsInEveryForm("chat-thinking");

        view.click(stop);
        QTRY_VERIFY(!onTop("thinkingIndicator"));
        QTRY_COMPARE(onTop("stopRetry")->property("text").toString(), "⟳  " + NorvoLocalManager::of().text("regenerate"));
        QCOMPARE(delegateAt(list, 0)->property("text").toString(), QString("Are you there"));

        // Retry asks the same question again; it is not lost nor doubled.
        QVERIFY(service.resetControls());
        view.click(onTop("stopRetry"));
        QTRY_VERIFY_WITH_TIMEOUT(delegateAt(list, 0) && !delegateAt(list, 0)->property("isUser").toBool()
                                     && !onTop("stopRetry"),
                                 20000);
        QVERIFY(!onTop("thinkingIndicator"));
        QCOMPARE(list->property("count").toInt(), 3); // the stored reply, the question, the answer
        // The answer can fill the view, and a question above it then has no row.
        QCOMPARE(messageText(list, 1), QString("Are you there"));
        closeTopChat();
    }

    // Stop and retry sit in their own row: the reply's last line, an error text included, stays
    // visible and reachable above them.
    void stopAndRetryNeverCoverTheReply()
    {
        openChatWith({"Hello"});
        QVERIFY(service.control(R"({"paceMs": 40})"));
        sendTyped("Tell me a long story about rows");
        QQuickItem *list = topConversation();
        QTRY_VERIFY_WITH_TIMEOUT(delegateAt(list, 0) && !delegateAt(list, 0)->property("isUser").toBool(), 20000);
        QQuickItem *stop = onTop("stopRetry");
        QVERIFY(stop);
        const auto lastLineReachable = [&] {
            QQuickItem *reply = delegateAt(list, 0);
            const QList<QQuickItem *> blocks = OffscreenQuickWindow::findItems(reply, "markdownBlock");
            if (blocks.isEmpty())
                return false;
            QQuickItem *last = blocks.constLast();
            const QPointF lastLine = last->mapToScene(QPointF(4, last->height() - 4));
            return !sceneRect(onTop("stopRetry")).intersects(sceneRect(list)) && sceneRect(list).contains(lastLine)
                && OffscreenQuickWindow::isWithin(view.itemOnTopAt(lastLine), reply);
        };
        for (int turn = 0; turn < 3; ++turn) {
            const qsizetype before = newestText(list).size();
            QTRY_VERIFY_WITH_TIMEOUT(newestText(list).size() > before, 20000);
            QTRY_VERIFY2(lastLineReachable(), "the reply's last line is covered while it grows");
        }
        QVERIFY(service.resetControls());

        // A failed send: the error text shows above the retry control.
        view.click(onTop("stopRetry"));
        QTRY_VERIFY(!onTop("stopRetry") || onTop("stopRetry")->property("text").toString().startsWith("⟳"));
        QVERIFY(service.control(R"({"fail": 500})"));
        QTRY_VERIFY(onTop("input"));
        sendTyped("Is anyone there");
        QTRY_VERIFY_WITH_TIMEOUT(onTop("stopRetry") && onTop("stopRetry")->property("text").toString().startsWith("⟳")
                                     && !delegateAt(list, 0)->property("isUser").toBool(),
                                 20000);
        QTRY_VERIFY2(lastLineReachable(), "the error text is covered by the retry control");
        QVERIFY(service.resetControls());
        closeTopChat();
    }

    // A reply grows while the user reads older messages: they stay where they are, and a control
    // brings them back to the newest message, which is then followed again.
    void scrolledUpReaderStaysWhileTheReplyGrows()
    {
        QStringList texts;
        for (int i = 1; i <= 16; ++i)
            texts << QStringLiteral("Older message %1\nwith a second line\nand a third").arg(i);
        openChatWith(texts);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 16);
        QTRY_VERIFY(!onTop("jumpToLatest")); // at the newest message

        QVERIFY(service.control(R"({"paceMs": 40})"));
        sendTyped("Tell me a long story about following");
        QTRY_VERIFY_WITH_TIMEOUT(delegateAt(list, 0) && !delegateAt(list, 0)->property("isUser").toBool(), 20000);
        for (int turn = 0; turn < 3; ++turn)
            wheelUp(list);
        QTRY_VERIFY(!list->property("moving").toBool());
        QQuickItem *jump = nullptr;
        QTRY_VERIFY((jump = onTop("jumpToLatest")) && view.isOnTop(jump));

        // An older message in view keeps its place while the reply grows below.
        QQuickItem *reading = nullptr;
        for (int index = 1; index < list->property("count").toInt() && !reading; ++index) {
            if (inViewport(list, delegateAt(list, index)) && !inViewport(list, delegateAt(list, 0)))
                reading = delegateAt(list, index);
        }
        QVERIFY2(reading, "no older message in view after scrolling up");
        const qreal readingY = sceneRect(reading).top();
        for (int turn = 0; turn < 3; ++turn) {
            const qsizetype before = newestText(list).size();
            QTRY_VERIFY_WITH_TIMEOUT(newestText(list).size() > before, 20000);
            QCOMPARE(sceneRect(reading).top(), readingY);
        }
        QVERIFY(onTop("jumpToLatest"));
        saveScreenshotsInEveryForm("chat-jump-to-latest");

        // Back to the newest: the control goes, and the growing reply is followed.
        view.click(jump);
        QTRY_VERIFY(!onTop("jumpToLatest"));
        for (int turn = 0; turn < 3; ++turn) {
            const qsizetype before = newestText(list).size();
            QTRY_VERIFY_WITH_TIMEOUT(newestText(list).size() > before, 20000);
            QTRY_VERIFY(list->property("atYEnd").toBool());
            QVERIFY(!onTop("jumpToLatest"));
        }
        QVERIFY(service.resetControls());
        QTRY_VERIFY_WITH_TIMEOUT(!onTop("stopRetry"), 20000);
        closeTopChat();
    }

    // A quote holding code, a table wider than the bubble and a heading with a link.
    void quotesTablesAndHeadingsAreDrawnAsOneExpects_data() { addThemes(); }

    void quotesTablesAndHeadingsAreDrawnAsOneExpects()
    {
        QFETCH(bool, dark);
        ThemeHost::instance().setMode(dark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light);
        const QString longCode = QStringLiteral("let total = values.map(value => value * factor).filter(value => value > limit).reduce((a, b) => a + b, 0);");
        openChatWith({"## Read [the guide](https://example.org/guide) first\n\n"
                      "> As the guide puts it:\n> ```js\n> " + longCode + "\n> ```\n\n"
                      "| Name | Kind | Size | Owner | Created | Modified | Description |\n"
                      "|---|---|---|---|---|---|---|\n"
                      "| report.pdf | document | 1.2 MB | alice | 2024-01-02 | 2024-03-04 | the quarterly report |\n"
                      "| photo.png | image | 3.4 MB | bob | 2024-02-03 | 2024-04-05 | a photo of the team |"});
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 1);
        QQuickItem *reply = nullptr;
        QTRY_VERIFY((reply = delegateAt(list, 0)) && OffscreenQuickWindow::findItem(reply, "tableBlock"));
        QQuickItem *message = OffscreenQuickWindow::findShown(reply, "replySelection");
        QVERIFY(message);
        const QRectF bubble = sceneRect(message);

        // The quote: a bar in the theme's secondary colour, the code in a code block that wraps
        // within the bubble.
        QQuickItem *quote = OffscreenQuickWindow::findItem(reply, "quoteBlock");
        QVERIFY(quote);
        QQuickItem *bar = OffscreenQuickWindow::findItem(quote, "quoteBar");
        QQuickItem *code = OffscreenQuickWindow::findItem(quote, "codeText");
        QVERIFY(bar && code);
        QTRY_VERIFY(code->property("lineCount").toInt() > 1);
        QCOMPARE(code->property("font").value<QFont>().family(), QString("monospace"));
        QVERIFY(bubble.adjusted(-1, -1, 1, 1).contains(sceneRect(code)));
        QVERIFY(bubble.adjusted(-1, -1, 1, 1).contains(sceneRect(OffscreenQuickWindow::findItem(quote, "codeHeader"))));
        const QRectF barArea = sceneRect(bar);
        QVERIFY(barArea.height() >= sceneRect(code).height());
        QImage grab = view.window()->grabWindow();
        const QRgb secondary = ThemeHost::instance().scheme().secondary.rgb();
        QVERIFY2(near(grab.pixel(barArea.center().toPoint()), secondary),
                 qPrintable(QColor(grab.pixel(barArea.center().toPoint())).name()));
        QVERIFY(near(grab.pixel(barArea.center().toPoint() + QPoint(0, int(barArea.height() / 3))), secondary));

        // The table: single thin borders, a shaded header row, padded cells, and wider than the
        // bubble it scrolls sideways inside it.
        QQuickItem *table = OffscreenQuickWindow::findItem(reply, "tableBlock");
        QQuickItem *tableText = OffscreenQuickWindow::findItem(table, "markdownBlock");
        QVERIFY(tableText);
        QVERIFY(bubble.adjusted(-1, -1, 1, 1).contains(sceneRect(table)));
        QVERIFY2(table->property("contentWidth").toReal() > table->width(),
                 qPrintable(QStringLiteral("%1 <= %2").arg(table->property("contentWidth").toReal()).arg(table->width())));
        QTextDocument *tableDocument = documentOf(tableText);
        QTextTable *cells = nullptr;
        for (QTextFrame *frame : tableDocument->rootFrame()->childFrames())
            cells = cells ? cells : qobject_cast<QTextTable *>(frame);
        QVERIFY(cells);
        QCOMPARE(cells->format().border(), 1.0);
        QVERIFY(cells->format().borderCollapse());
        QCOMPARE(cells->format().cellSpacing(), 0.0);
        QVERIFY(cells->format().cellPadding() >= 4);
        const QColor shade = dark ? QColor("#2A2A2A") : QColor("#E6E8EB");
        const QColor bubbleColour = dark ? QColor("#1F1F1F") : QColor("#F2F3F5");
        // In the padding left of the first header cell's text, and of the first body cell's.
        const auto paddingLeftOf = [&](int row) {
            const QTextBlock cellText = cells->cellAt(row, 0).firstCursorPosition().block();
            const QRectF textRect = tableDocument->documentLayout()->blockBoundingRect(cellText);
            return tableText->mapToScene(QPointF(textRect.left() - 3, textRect.center().y())).toPoint();
        };
        saveScreenshot(QStringLiteral("chat-quote-table-heading-%1").arg(dark ? "dark" : "light"));
        grab = view.window()->grabWindow();
        QVERIFY2(near(grab.pixel(paddingLeftOf(0)), shade.rgb(), 3), qPrintable(QColor(grab.pixel(paddingLeftOf(0))).name()));
        QVERIFY2(near(grab.pixel(paddingLeftOf(1)), bubbleColour.rgb(), 3), qPrintable(QColor(grab.pixel(paddingLeftOf(1))).name()));
        // A wheel turned sideways over the table scrolls it, and only it.
        const qreal listY = list->property("contentY").toReal();
        const QPointF overTable = sceneRect(table).center();
        QWheelEvent sideways(overTable, view.window()->mapToGlobal(overTable), QPoint(), QPoint(-3 * 120, 0), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(view.window(), &sideways);
        QTRY_VERIFY(table->property("contentX").toReal() > 0);
        QCOMPARE(list->property("contentY").toReal(), listY);

        // The heading: the link is drawn at the heading's size, as are the words after it.
        QQuickItem *heading = OffscreenQuickWindow::findItems(reply, "markdownBlock").constFirst();
        QTextDocument *headingDocument = documentOf(heading);
        QCOMPARE(headingDocument->toPlainText(), QString("Read the guide first"));
        QTextBlock line = headingDocument->begin();
        QVERIFY(line.layout());
        const auto pixelSizeAt = [&](const QString &word) {
            const int at = int(line.text().indexOf(word));
            const QList<QGlyphRun> runs = line.layout()->glyphRuns(at, int(word.size()));
            return runs.isEmpty() ? 0.0 : runs.constFirst().rawFont().pixelSize();
        };
        QVERIFY(pixelSizeAt("Read") > heading->property("font").value<QFont>().pixelSize());
        QCOMPARE(pixelSizeAt("guide"), pixelSizeAt("Read"));
        QCOMPARE(pixelSizeAt("first"), pixelSizeAt("Read"));
        QVERIFY(hasAnchor(reply));
        ThemeHost::instance().setMode(NorvoTheme::Mode::light);
        closeTopChat();
    }

    // A table longer than one block is cut into pieces between its rows. Every piece on screen is
    // drawn as a table under the table's shaded header row, never as a paragraph of pipes; the
    // last rows arrive in a later piece, under the same header.
    void aLongTableIsDrawnAsATableInEveryPiece()
    {
        ThemeHost::instance().setMode(NorvoTheme::Mode::light);
        QString table = QStringLiteral("| n | square |\n|---|---|\n");
        int rows = 0;
        for (; table.size() < 3 * 4096; ++rows)
            table += QStringLiteral("| %1 | %2 |\n").arg(rows).arg(rows * rows);
        openChatWith({table.trimmed()});
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 1);
        QQuickItem *reply = nullptr;
        const QString lastRow = QString::number(rows - 1);
        // The piece drawn lowest on screen: the one with the last rows.
        const auto lowestPiece = [&]() -> QQuickItem * {
            QQuickItem *lowest = nullptr;
            for (QQuickItem *piece : OffscreenQuickWindow::findItems(reply, "tableBlock")) {
                if (shown(piece) && (!lowest || sceneRect(piece).top() > sceneRect(lowest).top()))
                    lowest = piece;
            }
            return lowest;
        };
        QTRY_VERIFY((reply = delegateAt(list, 0)) && lowestPiece()
                    && documentOf(OffscreenQuickWindow::findItem(lowestPiece(), "markdownBlock"))->toPlainText().contains(lastRow));
        QVERIFY(OffscreenQuickWindow::findItems(reply, "tableBlock").size() >= 2);
        for (QQuickItem *edit : OffscreenQuickWindow::findItems(reply, "markdownBlock"))
            QVERIFY2(!documentOf(edit)->toPlainText().contains(QLatin1Char('|')), qPrintable(documentOf(edit)->toPlainText().left(80)));

        QQuickItem *tableText = OffscreenQuickWindow::findItem(lowestPiece(), "markdownBlock");
        QTextDocument *document = documentOf(tableText);
        QTextTable *cells = nullptr;
        for (QTextFrame *frame : document->rootFrame()->childFrames())
            cells = cells ? cells : qobject_cast<QTextTable *>(frame);
        QVERIFY(cells);
        QCOMPARE(cells->cellAt(0, 0).firstCursorPosition().block().text(), QString("n"));
        QCOMPARE(cells->cellAt(0, 1).firstCursorPosition().block().text(), QString("square"));
        QCOMPARE(cells->cellAt(cells->rows() - 1, 0).firstCursorPosition().block().text(), lastRow);
        QVERIFY(cells->cellAt(1, 0).firstCursorPosition().block().text() != QLatin1String("0"));
        // The header row is shaded in this piece too: left of its first cell's text.
        const QTextBlock headerCell = cells->cellAt(0, 0).firstCursorPosition().block();
        const QRectF headerRect = document->documentLayout()->blockBoundingRect(headerCell);
        const QPoint padding = tableText->mapToScene(QPointF(headerRect.left() - 3, headerRect.center().y())).toPoint();
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(view.window()->size())).contains(padding));
        saveScreenshot(QStringLiteral("chat-long-table"));
        const QImage grab = view.window()->grabWindow();
        QVERIFY2(near(grab.pixel(padding), QColor("#E6E8EB").rgb(), 3), qPrintable(QColor(grab.pixel(padding)).name()));
        closeTopChat();
    }

    // Rows that come many at once (a reply's model shows a frame's worth, or more when the window
    // fell behind) are made over a few frames, at most a frame's budget each, in order: the frame
    // that follows lays out no more than that, nothing is drawn out of place meanwhile, and in the
    // end every row is drawn below the one before it.
    void manyNewRowsAreMadeAFewAFrame()
    {
        OffscreenQuickWindow rowsView({400, 300});
        QVERIFY2(rowsView.load(R"(
            import QtQuick
            import QtQuick.Controls
            import Norvo
            ApplicationWindow {
                width: 400; height: 300; visible: true
                function addRows(count) {
                    rows.clear()
                    for (let i = 0; i < count; ++i)
                        rows.append({size: 4 + i % 3})
                }
                // The element gives the model its role before the layout reads the roles.
                ListModel { id: rows; ListElement { size: 1 } }
                Flickable {
                    anchors.fill: parent
                    contentHeight: rowLayout.implicitHeight
                    ReplyRowLayout {
                        id: rowLayout
                        objectName: "rowLayout"
                        width: parent.width
                        model: rows
                        delegate: Rectangle {
                            required property int index
                            required property int size
                            objectName: "row"
                            width: 400
                            implicitHeight: size
                            color: index % 2 ? "red" : "blue"
                        }
                    }
                }
            })"),
                 qPrintable(rowsView.errorText()));
        auto *layout = qobject_cast<ReplyRowLayout *>(rowsView.findItem(QStringLiteral("rowLayout")));
        QVERIFY(layout);
        const auto made = [&] { return int(OffscreenQuickWindow::findItems(layout, QStringLiteral("row")).size()); };
        QList<int> madePerFrame;
        connect(rowsView.window(), &QQuickWindow::afterRendering, this, [&] { madePerFrame << made(); },
                Qt::DirectConnection);
        const int count = 5 * ReplyRowLayout::newPerFrame;
        QMetaObject::invokeMethod(rowsView.window(), "addRows", Q_ARG(QVariant, count));
        QTRY_COMPARE(made(), count);
        rowsView.window()->update();
        QTRY_VERIFY(!madePerFrame.isEmpty() && madePerFrame.constLast() == count);
        for (qsizetype i = 0; i < madePerFrame.size(); ++i) {
            const int before = i == 0 ? 0 : madePerFrame.at(i - 1);
            QVERIFY2(madePerFrame.at(i) - before <= ReplyRowLayout::newPerFrame, qPrintable(QString::number(madePerFrame.at(i))));
        }

        // Every row sits below the one before; what is on top at each row's middle is that row.
        qreal bottom = 0;
        for (int row = 0; row < count; ++row) {
            QQuickItem *item = layout->itemAt(row);
            QVERIFY(item);
            QCOMPARE(item->y(), bottom);
            QCOMPARE(item->height(), qreal(4 + row % 3));
            bottom += item->height();
            const QPointF middle = item->mapToScene(QPointF(200, item->height() / 2));
            if (middle.y() < 300)
                QCOMPARE(rowsView.itemOnTopAt(middle), item);
        }
        QCOMPARE(layout->implicitHeight(), bottom);
    }

    // A long reply draws and keeps only its rows near the view, wherever the wheel takes it: the
    // blocks made stay few, the rows on screen are drawn, and a row that comes back into view is
    // drawn where it was before it left.
    void aLongReplyDrawsOnlyTheRowsNearTheView()
    {
        // A paragraph and a code block a section: every section is two rows.
        const int sections = 300;
        QString reply;
        for (int i = 0; i < sections; ++i)
            reply += QStringLiteral("Paragraph %1 of a long reply.\n\n```\ncode %1\n```\n\n").arg(i);
        openChatWith({reply.trimmed()});
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 1);
        QQuickItem *message = nullptr;
        QQuickItem *frame = nullptr; // the reply's own coordinates
        const QString last = QStringLiteral("Paragraph %1 of a long reply.").arg(sections - 1);
        QTRY_VERIFY((message = delegateAt(list, 0)) && (frame = OffscreenQuickWindow::findShown(message, "replySelection"))
                    && drawnText(message).contains(last));
        const QPointF middle = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        // Every Markdown block made, drawn or not.
        const auto madeBlocks = [&] { return int(OffscreenQuickWindow::findItems(message, "markdownBlock").size()); };
        // Every row item made (a row far from the view has none): at most a quarter of the rows.
        const auto madeRows = [&] { return int(message->findChild<ReplyRowLayout *>()->childItems().size()); };
        const int boundOfMadeRows = 2 * sections / 4;
        const auto sectionAtMiddle = [&] {
            static const QRegularExpression number(QStringLiteral("^Paragraph (\\d+) of"));
            const QRegularExpressionMatch match = number.match(paragraphAt(message, middle));
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        // The top of a paragraph in the reply's coordinates, where it is drawn; NaN where it is not.
        const auto drawnTop = [&](const QString &paragraph) {
            for (QQuickItem *edit : OffscreenQuickWindow::findItems(message, "markdownBlock")) {
                const QTextBlock block = documentOf(edit)->find(paragraph).block();
                if (shown(edit) && block.isValid())
                    return edit->mapToItem(frame, documentOf(edit)->documentLayout()->blockBoundingRect(block).topLeft()).y();
            }
            return qQNaN();
        };
        // Wheel turns until `reached`, each one left to come to rest; false after too many.
        const auto turnUntil = [&](int notches, const std::function<bool()> &reached) {
            for (int turn = 0; turn < 400 && !reached(); ++turn) {
                turnWheel(list, notches);
                if (!QTest::qWaitFor([&] { return !list->property("moving").toBool(); }))
                    return false;
            }
            return reached();
        };
        const int boundOfMadeBlocks = sections / 4;
        QVERIFY2(madeBlocks() < boundOfMadeBlocks, qPrintable(QString::number(madeBlocks())));
        QVERIFY2(madeRows() < boundOfMadeRows, qPrintable(QString::number(madeRows())));

        // Well up into the reply: the paragraph in the middle of the view is drawn there.
        QVERIFY(turnUntil(3, [&] { const int at = sectionAtMiddle(); return at >= 0 && at < sections - 60; }));
        const int reading = sectionAtMiddle();
        const QString readingText = QStringLiteral("Paragraph %1 of a long reply.").arg(reading);
        const qreal readingTop = drawnTop(readingText);
        QVERIFY(!qIsNaN(readingTop));
        const QImage grab = view.window()->grabWindow();
        const QRectF line = frame->mapRectToScene(QRectF(0, readingTop, 120, 16));
        int inked = 0;
        for (int y = int(line.top()); y < int(line.bottom()); ++y) {
            for (int x = int(line.left()); x < int(line.right()); ++x)
                inked += qGray(grab.pixel(x, y)) < 96 ? 1 : 0;
        }
        QVERIFY2(inked > 20, qPrintable(QString::number(inked)));
        QVERIFY(!drawnText(message).contains(last));
        QVERIFY2(madeBlocks() < boundOfMadeBlocks, qPrintable(QString::number(madeBlocks())));
        QVERIFY2(madeRows() < boundOfMadeRows, qPrintable(QString::number(madeRows())));

        // Further up, the paragraph read before is far away and not drawn any more.
        QVERIFY(turnUntil(3, [&] { const int at = sectionAtMiddle(); return at >= 0 && at < reading - 60; }));
        QVERIFY(qIsNaN(drawnTop(readingText)));
        for (QQuickItem *edit : OffscreenQuickWindow::findItems(message, "markdownBlock"))
            QVERIFY(!documentOf(edit)->toPlainText().contains(readingText));
        QVERIFY2(madeBlocks() < boundOfMadeBlocks, qPrintable(QString::number(madeBlocks())));
        QVERIFY2(madeRows() < boundOfMadeRows, qPrintable(QString::number(madeRows())));

        // Back down to it: it is drawn again at the same place in the reply.
        QVERIFY(turnUntil(-3, [&] { return sectionAtMiddle() >= reading; }));
        QTRY_COMPARE(drawnTop(readingText), readingTop);
        QCOMPARE(paragraphAt(message, frame->mapToScene(QPointF(40, readingTop + 4))), readingText);
        saveScreenshot(QStringLiteral("chat-long-reply-scrolled"));
        closeTopChat();
    }

    // A drag from one paragraph into the next selects across both, Ctrl+A inside the reply selects
    // all of it, Ctrl+C copies it; a vertical drag on text selects and does not scroll the list.
    void selectionRunsAcrossTheBlocksOfAReply()
    {
        QStringList texts;
        for (int i = 1; i <= 13; ++i)
            texts << QStringLiteral("Filler message %1\nwith a second line").arg(i);
        // Paragraphs next to each other share one text block: the second one is quoted so that it is a
        // block of its own.
        texts << "A question" << "First paragraph of the reply.\n\n> Second paragraph, after it.\n\n```py\nprint(1)\n```";
        openChatWith(texts);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == 15);
        QQuickItem *reply = nullptr;
        QTRY_VERIFY((reply = delegateAt(list, 0)) && OffscreenQuickWindow::findItems(reply, "markdownBlock").size() == 2);
        QQuickItem *selection = OffscreenQuickWindow::findShown(reply, "replySelection");
        QQuickItem *first = OffscreenQuickWindow::findItems(reply, "markdownBlock").at(0);
        QQuickItem *second = OffscreenQuickWindow::findItems(reply, "markdownBlock").at(1);
        QTRY_VERIFY(inViewport(list, first) && inViewport(list, second));
        const qreal listY = list->property("contentY").toReal();

        // From "paragraph" of the first block to the middle of the second.
        const int from = int(documentOf(first)->toPlainText().indexOf("paragraph"));
        QRectF fromRect;
        QMetaObject::invokeMethod(first, "positionToRectangle", Q_RETURN_ARG(QRectF, fromRect), Q_ARG(int, from));
        const QPointF start = first->mapToScene(fromRect.center() + QPointF(1, 0));
        const QPointF end = second->mapToScene(QPointF(second->width() / 4, second->height() / 2));
        drag(start, end);
        QTRY_VERIFY(!first->property("selectedText").toString().isEmpty());
        QCOMPARE(first->property("selectedText").toString(), QString("paragraph of the reply."));
        QVERIFY(!second->property("selectedText").toString().isEmpty());
        QVERIFY(selection->property("selectedText").toString().startsWith("paragraph of the reply.\n\nSecond"));
        QCOMPARE(list->property("contentY").toReal(), listY);
        // The selection is drawn: the selection colour shows over the second block's first word.
        QRectF secondStart;
        QMetaObject::invokeMethod(second, "positionToRectangle", Q_RETURN_ARG(QRectF, secondStart), Q_ARG(int, 0));
        const QColor selectionColour = second->property("selectionColor").value<QColor>();
        const QRect wordArea = second->mapRectToScene(QRectF(0, secondStart.top(), 30, secondStart.height())).toAlignedRect();
        const QImage grab = view.window()->grabWindow();
        int selected = 0;
        for (int y = wordArea.top(); y <= wordArea.bottom(); ++y) {
            for (int x = wordArea.left(); x <= wordArea.right(); ++x)
                selected += near(grab.pixel(x, y), selectionColour.rgb(), 8) ? 1 : 0;
        }
        QVERIFY2(selected > 30, qPrintable(QString::number(selected)));

        // Ctrl+A inside the reply selects the reply, code included; Ctrl+C copies it.
        view.click(second);
        QTest::keyClick(view.window(), Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(selection->property("selectedText").toString(),
                     QString("First paragraph of the reply.\n\nSecond paragraph, after it.\n\nprint(1)"));
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(view.window(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), selection->property("selectedText").toString());

        // A long vertical drag on the text selects and leaves the list where it was.
        const QPointF top = first->mapToScene(QPointF(10, first->height() / 2));
        drag(top, top + QPointF(0, 120));
        QVERIFY(!selection->property("selectedText").toString().isEmpty());
        QCOMPARE(list->property("contentY").toReal(), listY);
        QVERIFY(!list->property("moving").toBool());
        // Off the text the list still scrolls by dragging.
        closeTopChat();
    }
};

QTEST_MAIN(TestChatPageView)
#include "tst_chat_page_view.moc"
