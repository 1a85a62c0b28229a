// The chat screen offscreen against the development service: a question typed and sent shows the
// streamed reply rendered as Markdown blocks, with its tips line, and the input is emptied.

#include "DevServiceProcess.h"

#include "network/Api.h"
#include "shell/ShellSetup.h"
#include "shell/XRouter.h"
#include "startup/CacheManager.h"
#include "startup/LoginManager.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

void qml_register_types_Norvo();

namespace {

template<typename Model, typename Start>
std::optional<Model> await(Start start)
{
    std::optional<std::optional<Model>> result;
    start([&result](std::optional<Model> model) { result = std::move(model); });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000))
        return std::nullopt;
    return *result;
}

void collect(QQuickItem *root, const char *className, QList<QQuickItem *> &out)
{
    if (root->inherits(className))
        out << root;
    for (QQuickItem *child : root->childItems())
        collect(child, className, out);
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

class TestChatPageView : public QObject {
    Q_OBJECT

private:
    DevServiceProcess service { { QStringLiteral("--pace-ms"), QStringLiteral("0") } };
    QTemporaryDir documents;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(documents.isValid());
        qputenv("NORVO_DOCUMENTS_DIR", documents.path().toUtf8());
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        qputenv("NORVO_OPENAI_URL", service.rootUrl().toUtf8());
        CacheManager::instance().initCache();
        QVERIFY(ShellSetup::loadTexts());
        ShellSetup::setStyle();
        qml_register_types_Norvo();
        engine.addImportPath(QStringLiteral("qrc:/"));
        ShellSetup::prepareEngine(engine);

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
    }

    void streamedReplyIsShownAsMarkdown()
    {
        QQuickItem *input = nullptr;
        QTRY_VERIFY((input = findItem(window->contentItem(), "input")));
        QQuickItem *title = findItem(window->contentItem(), "chatTitle");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), "Markdown");
        QVERIFY(!findItem(window->contentItem(), "promptLabel")->isVisible());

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
            QList<QQuickItem *> texts;
            collect(window->contentItem(), "QQuickText", texts);
            for (QQuickItem *text : texts) {
                if (text->objectName() == "tipsLine" && text->isVisible() && text->property("text").toString().contains("tokens"))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(tipsShown(), 20000);
        QList<QQuickItem *> edits;
        collect(window->contentItem(), "QQuickTextEdit", edits);
        int markdownBlocks = 0;
        for (QQuickItem *edit : edits) {
            if (edit->property("textFormat").toInt() == 3 /* MarkdownText */ && !edit->property("text").toString().isEmpty())
                ++markdownBlocks;
        }
        QVERIFY2(markdownBlocks >= 1, qPrintable(QString::number(markdownBlocks)));
        QTRY_VERIFY(!findItem(window->contentItem(), "stopRetry")->isVisible());
        QVERIFY(findItem(window->contentItem(), "sendButton")->isVisible() == false); // empty input
    }
};

QTEST_MAIN(TestChatPageView)
#include "tst_chat_page_view.moc"
