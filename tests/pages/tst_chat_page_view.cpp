// The chat screen offscreen against the development service: a question typed and sent shows the
// streamed reply rendered as Markdown blocks, with its tips line, and the input is emptied.

#include "AwaitReply.h"
#include "DevServiceProcess.h"
#include "OffscreenQuickWindow.h"

#include "network/Api.h"
#include "shell/ShellSetup.h"
#include "shell/XRouter.h"
#include "startup/CacheManager.h"
#include "startup/LoginManager.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

class TestChatPageView : public QObject {
    Q_OBJECT

private:
    DevServiceProcess service { { QStringLiteral("--pace-ms"), QStringLiteral("0") } };
    QTemporaryDir documents;
    OffscreenQuickWindow view { { 390, 844 } };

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
        const QList<QQuickItem *> edits = OffscreenQuickWindow::collect(view.contentItem(), "QQuickTextEdit");
        int markdownBlocks = 0;
        for (QQuickItem *edit : edits) {
            if (edit->property("textFormat").toInt() == 3 /* MarkdownText */ && !edit->property("text").toString().isEmpty())
                ++markdownBlocks;
        }
        QVERIFY2(markdownBlocks >= 1, qPrintable(QString::number(markdownBlocks)));
        QTRY_VERIFY(!view.findItem("stopRetry")->isVisible());
        QVERIFY(view.findItem("sendButton")->isVisible() == false); // empty input
    }
};

QTEST_MAIN(TestChatPageView)
#include "tst_chat_page_view.moc"
