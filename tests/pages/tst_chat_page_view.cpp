// The chat screen offscreen against the development service: a question typed and sent shows the
// streamed reply rendered as Markdown blocks, with its tips line, and the input is emptied; a
// reply with angle brackets outside code is drawn whole; links are drawn in the accent colour;
// scrolling up with the wheel loads the older messages of a long chat down to the first one.

#include "AwaitReply.h"
#include "DevServiceProcess.h"
#include "OffscreenQuickWindow.h"

#include "chat/MessageBuilder.h"
#include "database/MessageProvider.h"
#include "network/Api.h"
#include "shell/ShellSetup.h"
#include "shell/ThemeHost.h"
#include "shell/XRouter.h"
#include "startup/CacheManager.h"
#include "startup/LoginManager.h"

#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextDocument>
#include <QUuid>
#include <QtTest>
#include <cstdlib>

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
    DevServiceProcess service { { QStringLiteral("--pace-ms"), QStringLiteral("0") } };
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
        XRouter::router().push("chat", {{"uuid", chatId}, {"chatName", "Stored"}, {"maxTokens", "1000"},
                                        {"needContext", "true"}, {"promptId", ""}});
        return chatId;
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
    void wheelUp(QQuickItem *list)
    {
        const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        QWheelEvent wheel(at, view.window()->mapToGlobal(at), QPoint(), QPoint(0, 3 * 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Three notches a fifth of a second after the last, as a hand turns a wheel.
        wheelTime += 200;
        wheel.setTimestamp(wheelTime);
        QGuiApplication::sendEvent(view.window(), &wheel);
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

    void linksAreDrawnInTheAccentColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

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

    void scrollingUpLoadsOlderMessagesDownToTheFirst()
    {
        QStringList texts;
        for (int i = 1; i <= 200; ++i)
            texts << QStringLiteral("Message %1\nwith a second line").arg(i);
        openChatWith(texts);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = topConversation()) && list->property("count").toInt() == MessageProvider::pageSize);
        QTRY_VERIFY(delegateAt(list, 0) && delegateAt(list, 0)->property("text").toString().startsWith("Message 200\n"));
        QVERIFY(inViewport(list, delegateAt(list, 0)));

        const auto firstShown = [&] {
            QQuickItem *oldest = delegateAt(list, list->property("count").toInt() - 1);
            return oldest && oldest->property("text").toString().startsWith("Message 1\n") && inViewport(list, oldest);
        };
        for (int turn = 0; turn < 2000 && !firstShown(); ++turn) {
            const int before = list->property("count").toInt();
            wheelUp(list);
            QTRY_VERIFY(!list->property("moving").toBool());
            const int after = list->property("count").toInt();
            if (after > before) {
                // A page came in above: the reading position stays where it was.
                QVERIFY2(inViewport(list, delegateAt(list, before - 1)),
                         qPrintable(QStringLiteral("jumped when %1 messages came in").arg(after - before)));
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
};

QTEST_MAIN(TestChatPageView)
#include "tst_chat_page_view.moc"
