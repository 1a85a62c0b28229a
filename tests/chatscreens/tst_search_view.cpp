// The search on top of the chat list, offscreen, driven with keys and clicks: typing a query shows
// the grouped results with their snippets; clicking one opens the chat at that message, several
// pages back, highlighted (desktop pane and phone route); the filters narrow the results.
// With NORVO_SEARCH_SHOTS set to a folder, the results are saved there as screenshots.

#include "ServiceViewFixture.h"

#include "database/ChatConversationProvider.h"
#include "database/MessageProvider.h"
#include "shell/ThemeHost.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTextDocument>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

constexpr int serviceWait = 20000; // ms; the machine that runs the suite may be busy
constexpr int olderMessages = 50;   // the found message lies under this many newer ones

ChatMessage textMessage(const QString &id, const QString &text, bool isReply)
{
    ChatMessage message;
    message.author.id = isReply ? QStringLiteral("444") : QStringLiteral("111");
    message.author.role = isReply ? QString() : QStringLiteral("user");
    message.author.firstName = isReply ? QStringLiteral("A") : QString();
    message.createdAt = 1700000000000;
    message.id = id;
    message.text = text;
    return message;
}

} // namespace

class SearchViewTest : public QObject, private ServiceViewFixture {
    Q_OBJECT

private:
    QQuickItem *shownItem(const QString &name) const { return OffscreenQuickWindow::findShown(view->contentItem(), name); }
    QList<QQuickItem *> shownItems(const QString &name) const
    {
        QList<QQuickItem *> found;
        for (QQuickItem *item : OffscreenQuickWindow::findItems(view->contentItem(), name)) {
            if (OffscreenQuickWindow::isShown(item))
                found << item;
        }
        return found;
    }

    // The result rows drawn, top to bottom, as (chat header or "", plain snippet).
    QStringList drawnResults() const
    {
        QStringList lines;
        QList<QQuickItem *> rows = shownItems(QStringLiteral("searchResult"));
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        for (QQuickItem *row : rows) {
            QQuickItem *snippet = OffscreenQuickWindow::findItem(row, QStringLiteral("searchSnippet"));
            QQuickItem *header = OffscreenQuickWindow::findItem(row->parentItem(), QStringLiteral("searchChatName"));
            const QString chat = header && header->isVisible() ? header->property("text").toString() + ": " : QString();
            QTextDocument plain;
            plain.setHtml(snippet ? snippet->property("text").toString() : QString());
            lines << chat + plain.toPlainText();
        }
        return lines;
    }

    void typeQuery(const QString &query)
    {
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = shownItem(QStringLiteral("searchField"))));
        // Ctrl+F puts the cursor in the field.
        QTest::keyClick(view->window(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(view->window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view->window(), Qt::Key_Backspace);
        view->type(query);
        QCOMPARE(field->property("text").toString(), query);
    }

    // The conversation's delegate showing the message with this id, and whether it is on screen.
    QQuickItem *messageItem(const QString &messageId) const
    {
        QQuickItem *list = shownItem(QStringLiteral("conversation"));
        if (!list)
            return nullptr;
        for (QQuickItem *item : OffscreenQuickWindow::collect(list, "QQuickItem")) {
            if (item->property("messageId").toString() == messageId && item->isVisible())
                return item;
        }
        return nullptr;
    }
    bool onScreen(QQuickItem *item) const
    {
        QQuickItem *list = shownItem(QStringLiteral("conversation"));
        if (!item || !list)
            return false;
        const QRectF box = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
        return box.bottom() > 0 && box.top() < list->height();
    }

    void saveShot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("NORVO_SEARCH_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QVERIFY(view->window()->grabWindow().save(QDir(folder).filePath(name + ".png")));
    }

    QString chatIdOf(const QString &name)
    {
        for (const ChatConversationData &chat : ChatConversationProvider().syncChatList2Db(std::nullopt)) {
            if (chat.chatName == name)
                return chat.chatId.value_or(QString());
        }
        return {};
    }

    static qreal luminance(const QColor &color)
    {
        const auto linear = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    }
    // The contrast ratio of two colours, 1 (alike) to 21 (black and white).
    static qreal contrast(const QColor &a, const QColor &b)
    {
        const qreal la = luminance(a);
        const qreal lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(startService(&error), qPrintable(error));
        QVERIFY(signInNewAccount("search", "Searcher"));
        for (const QString &name : {QStringLiteral("Travel"), QStringLiteral("Cooking")}) {
            auto added = await<AddChatModel>([&](auto done) { Api::addChat(name, "", done); });
            QVERIFY(added && added->respCode == "1");
        }
        auto list = await<SyncChatListModel>([](auto done) { Api::syncChatList("", done); });
        QVERIFY(list);
        ChatConversationProvider().syncChatList2Db(*list);

        // The Travel chat: the message to find, with many newer ones above it.
        MessageProvider travel(chatIdOf("Travel"));
        travel.insertMessage(textMessage("q-wall", "How long is the Great Wall? 长城有多长", false), {});
        travel.insertMessage(textMessage("r-wall", "The Great Wall runs for about 21,000 km. 长城全长约两万公里。", true), {});
        for (int i = 0; i < olderMessages; ++i)
            travel.insertMessage(textMessage(QString("t%1").arg(i), QString("Another travel note %1").arg(i), i % 2), {});
        MessageProvider cooking(chatIdOf("Cooking"));
        cooking.insertMessage(textMessage("q-wok", "Can I cook noodles on the wall of a hot wok?", false), {});
        cooking.insertMessage(textMessage("r-wok", "Yes: keep the noodles moving so they do not stick to the wall.", true), {});
    }

    void cleanupTestCase()
    {
        closeView();
    }

    // The filters and the results view are built when the first query is typed, not with the
    // chat list; cleared, they hide and the list shows again.
    void filtersAndResultsComeWithTheFirstQuery()
    {
        Platform::instance().resetOverrides();
        QVERIFY(openHome({1080, 720}));
        QTRY_VERIFY(shownItem(QStringLiteral("chatList")));
        for (const char *name : {"filterAllChats", "filterBoth", "searchView", "searchResults"})
            QVERIFY2(!view->findItem(QString::fromLatin1(name)), name);

        typeQuery(QStringLiteral("wall"));
        QTRY_VERIFY(shownItem(QStringLiteral("filterBoth")));
        QVERIFY(view->isOnTop(shownItem(QStringLiteral("filterAllChats"))));
        QTRY_COMPARE_WITH_TIMEOUT(drawnResults().size(), 4, serviceWait);
        QVERIFY(!shownItem(QStringLiteral("chatList")));

        view->click(shownItem(QStringLiteral("searchClear")));
        QTRY_VERIFY(shownItem(QStringLiteral("chatList")));
        QVERIFY(!shownItem(QStringLiteral("filterBoth")));
        QVERIFY(!shownItem(QStringLiteral("searchView")));
    }

    void typingShowsGroupedResultsAndAClickOpensTheMessage()
    {
        Platform::instance().resetOverrides();
        QVERIFY(openHome({1080, 720}));
        typeQuery(QStringLiteral("wall"));
        // Newest first: Cooking holds the newest hit, so its group comes first.
        const QStringList expected{
            "Cooking: Yes: keep the noodles moving so they do not stick to the wall.",
            "Can I cook noodles on the wall of a hot wok?",
            "Travel: The Great Wall runs for about 21,000 km. 长城全长约两万公里。",
            "How long is the Great Wall? 长城有多长",
        };
        QTRY_COMPARE_WITH_TIMEOUT(drawnResults(), expected, serviceWait);
        QVERIFY(!shownItem(QStringLiteral("chatList")));
        saveShot("search-desktop-light");

        // A click on the Travel reply opens that chat in the pane, at the reply, highlighted.
        QList<QQuickItem *> rows = shownItems(QStringLiteral("searchResult"));
        QQuickItem *travelReply = nullptr;
        for (QQuickItem *row : rows) {
            if (OffscreenQuickWindow::findItem(row, "searchSnippet")->property("text").toString().contains("21,000"))
                travelReply = row;
        }
        QVERIFY(travelReply);
        view->click(travelReply);
        QQuickItem *found = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((found = messageItem("r-wall")), serviceWait);
        QTRY_VERIFY(onScreen(found));
        QTRY_VERIFY(OffscreenQuickWindow::findShown(found, QStringLiteral("focusHighlight")));
        QVERIFY(found->property("text").toString().contains("21,000 km"));
        // The highlight goes after a moment.
        QTRY_VERIFY_WITH_TIMEOUT(!OffscreenQuickWindow::findShown(found, QStringLiteral("focusHighlight")), 10000);
    }

    void filtersNarrowTheResults()
    {
        typeQuery(QStringLiteral("长城"));
        QTRY_COMPARE(drawnResults().size(), 2);
        view->click(shownItem(QStringLiteral("filterQuestions")));
        QTRY_COMPARE(drawnResults(), QStringList{"Travel: How long is the Great Wall? 长城有多长"});
        view->click(shownItem(QStringLiteral("filterBoth")));
        typeQuery(QStringLiteral("wall"));
        QTRY_COMPARE(drawnResults().size(), 4);
        // The Travel chat is open: "this chat" keeps its hits only.
        view->click(shownItem(QStringLiteral("filterThisChat")));
        QTRY_COMPARE(drawnResults().size(), 2);
        QVERIFY(drawnResults().first().startsWith("Travel: "));
        view->click(shownItem(QStringLiteral("filterAllChats")));
        QTRY_COMPARE(drawnResults().size(), 4);
        // Syntax characters find nothing and break nothing.
        typeQuery(QStringLiteral("\"wall* NEAR("));
        QTRY_VERIFY(shownItem(QStringLiteral("searchNoResults")));
        QCOMPARE(drawnResults(), QStringList{});
        // Clearing the field brings the chat list back.
        view->click(shownItem(QStringLiteral("searchClear")));
        QTRY_VERIFY(shownItem(QStringLiteral("chatList")));
    }

    // The role label of every result stands out from the page and its word from the label, in
    // both themes: a dark grey label on the dark page could hardly be read.
    void roleLabelsAreReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void roleLabelsAreReadable()
    {
        QFETCH(bool, dark);
        Platform::instance().resetOverrides();
        ThemeHost::instance().setMode(dark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light);
        QVERIFY(openHome({1080, 720}));
        typeQuery(QStringLiteral("wall"));
        QTRY_COMPARE_WITH_TIMEOUT(drawnResults().size(), 4, serviceWait);
        const QImage shot = view->window()->grabWindow();
        ThemeHost::instance().setMode(NorvoTheme::Mode::light);
        const qreal ratio = shot.devicePixelRatio();
        for (QQuickItem *label : shownItems(QStringLiteral("searchKind"))) {
            const QRectF box = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
            const QColor fill = shot.pixelColor(QPointF(box.left() + 2, box.center().y()).toPoint() * ratio);
            const QColor page = shot.pixelColor(QPointF(box.left() - 4, box.center().y()).toPoint() * ratio);
            QColor word = fill;
            for (int x = int(box.left()); x < int(box.right()); ++x) {
                const QColor pixel = shot.pixelColor(QPoint(x, int(box.center().y())) * ratio);
                if (contrast(pixel, fill) > contrast(word, fill))
                    word = pixel;
            }
            QVERIFY2(contrast(fill, page) >= 3.0, qPrintable(fill.name() + " label on page " + page.name()));
            QVERIFY2(contrast(word, fill) >= 3.0, qPrintable(word.name() + " word on label " + fill.name()));
        }
        QCOMPARE(shownItems(QStringLiteral("searchKind")).size(), 4);
    }

    void darkThemeShots()
    {
        if (qEnvironmentVariable("NORVO_SEARCH_SHOTS").isEmpty())
            QSKIP("screenshots only when asked for");
        ThemeHost::instance().setMode(NorvoTheme::Mode::dark);
        QVERIFY(openHome({1080, 720}));
        typeQuery(QStringLiteral("wall"));
        QTRY_COMPARE_WITH_TIMEOUT(drawnResults().size(), 4, serviceWait);
        saveShot("search-desktop-dark");
        Platform::instance().overrideOperatingSystem("android");
        Platform::instance().overrideWindowSize(QSizeF(390, 844));
        QVERIFY(openHome({390, 844}));
        typeQuery(QStringLiteral("长城"));
        QTRY_COMPARE_WITH_TIMEOUT(drawnResults().size(), 2, serviceWait);
        saveShot("search-phone-dark");
        ThemeHost::instance().setMode(NorvoTheme::Mode::light);
        QVERIFY(openHome({390, 844}));
        typeQuery(QStringLiteral("长城"));
        QTRY_COMPARE_WITH_TIMEOUT(drawnResults().size(), 2, serviceWait);
        saveShot("search-phone-light");
    }

    void phoneOpensTheChatRouteAtTheMessage()
    {
        Platform::instance().overrideOperatingSystem("android");
        Platform::instance().overrideWindowSize(QSizeF(390, 844));
        QVERIFY(openHome({390, 844}));
        typeQuery(QStringLiteral("有多长"));
        QTRY_COMPARE_WITH_TIMEOUT(drawnResults(), QStringList{"Travel: How long is the Great Wall? 长城有多长"}, serviceWait);
        view->click(shownItem(QStringLiteral("searchResult")));
        QTRY_COMPARE(XRouter::router().depth(), 2);
        QQuickItem *found = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((found = messageItem("q-wall")), serviceWait);
        QTRY_VERIFY(onScreen(found));
        QVERIFY(OffscreenQuickWindow::findShown(found, QStringLiteral("focusHighlight")));
        Platform::instance().resetOverrides();
    }
};

QTEST_MAIN(SearchViewTest)
#include "tst_search_view.moc"
