// The own-key model and temperature in the chat settings popup, offscreen against the development
// service and driven as a user would: the server's models are listed, one is picked or a name is
// typed, the temperature is switched on and set with the keys, and the next question carries them
// (the service echoes them in its reply and its request log). Without the own key the popup offers
// none of it.
//
// With NORVO_SCREENSHOT_DIR set, the popup is saved there as chat-model-popup.png.

#include "AwaitReply.h"
#include "DevServiceProcess.h"
#include "OffscreenQuickWindow.h"
#include "RequestChannelHost.h"
#include "ServiceAccount.h"

#include "channel/ChannelMessenger.h"

#include "core/AppSettings.h"
#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "network/Api.h"
#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ThemeHost.h"
#include "shell/XRouter.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

constexpr int serviceWait = 20000; // ms; the machine that runs the suite may be busy
const QString ownKey = QStringLiteral("sk-view-own-key-0123456789");
const QStringList offeredModels = {"gpt-3.5-turbo", "gpt-4o-mini", "norvo-dev-large", "norvo-dev-small"};

bool shown(QQuickItem *item)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() == 0)
            return false;
    }
    return item != nullptr;
}

// The item drawn on top at a window point: the last painted visible item that holds it, popups
// included (they are items of the window's overlay, painted after the screens).
QQuickItem *topmostAt(QQuickItem *item, QPointF scenePos)
{
    if (!item->isVisible() || item->opacity() == 0)
        return nullptr;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if (QQuickItem *hit = topmostAt(*child, scenePos))
            return hit;
    }
    return item->contains(item->mapFromScene(scenePos)) ? item : nullptr;
}

} // namespace

class ChatModelViewTest : public QObject {
    Q_OBJECT

private:
    DevServiceProcess service{{QStringLiteral("--pace-ms"), QStringLiteral("0"), QStringLiteral("--openai-key"), ownKey,
                               QStringLiteral("--verbose")}};
    QTemporaryDir documents;
    std::unique_ptr<RequestChannelHost> host; // carries own-key chats on this platform
    std::unique_ptr<OffscreenQuickWindow> view;

    QQuickItem *shownItem(const QString &name) const
    {
        QQuickItem *found = nullptr;
        for (QQuickItem *item : OffscreenQuickWindow::collect(view->contentItem(), "QQuickItem")) {
            if (item->objectName() == name && shown(item))
                found = item; // the last one: popups come after the screens
        }
        return found;
    }

    bool isOnTop(QQuickItem *item) const
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QQuickItem *hit = topmostAt(view->contentItem(), centre);
        return hit && (hit == item || item->isAncestorOf(hit));
    }

    QQuickItem *chatRow(const QString &name) const
    {
        for (QQuickItem *item : OffscreenQuickWindow::collect(view->contentItem(), "QQuickItem")) {
            if (item->objectName() == QLatin1String("chatRow") && shown(item)
                && item->property("chatName").toString().remove(QChar(0x200b)).trimmed() == name)
                return item;
        }
        return nullptr;
    }

    QString newestText() const
    {
        QQuickItem *list = shownItem(QStringLiteral("conversation"));
        QQuickItem *item = nullptr;
        if (list)
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 0));
        return item ? item->property("text").toString() : QString();
    }

    void useTokenSource(const QString &type)
    {
        auto changed = await<BaseModel>([&](auto done) { Api::changeTokenUseType(type, done); });
        QVERIFY(changed && changed->respCode == "1");
        auto info = await<UserInfoModel>([](auto done) { Api::getUserInfo(done); });
        QVERIFY(info);
        LoginManager::instance().saveUser(*info);
    }

    void openSettingsPopup()
    {
        view->click(shownItem(QStringLiteral("titleArea")));
        QTRY_VERIFY(shownItem(QStringLiteral("settingsSave")));
    }

    void saveSettingsPopup()
    {
        QQuickItem *save = shownItem(QStringLiteral("settingsSave"));
        QVERIFY(save);
        QVERIFY(isOnTop(save));
        view->click(save);
        QTRY_COMPARE(Dialogs::instance().count(), 0);
    }

    // Types a question and waits for the request log's line about it and for the reply.
    void ask(const QString &question, const QByteArray &loggedOptions)
    {
        const QByteArray line = "POST /v1/chat/completions 200 " + loggedOptions;
        const int before = int(service.consoleOutput().count(line));
        QQuickItem *input = shownItem(QStringLiteral("input"));
        QVERIFY(input);
        view->click(input);
        QTRY_VERIFY(input->hasActiveFocus());
        view->type(question);
        view->key(Qt::Key_Return);
        QVERIFY2(service.waitForOutput(line, before + 1, serviceWait), line.constData());
        // The reply (the newest message) ends with the service's echo of the model and temperature.
        const QString echo = QStringLiteral("_model: %1_").arg(QString::fromUtf8(loggedOptions)
                                                                  .replace(QStringLiteral("model="), QString())
                                                                  .replace(QStringLiteral(" temperature="),
                                                                           QStringLiteral(" · temperature: ")));
        QTRY_VERIFY2_WITH_TIMEOUT(newestText().endsWith(echo), qPrintable(newestText()), serviceWait);
    }

    // The hues (in steps of ten degrees) of the strongly coloured pixels drawn inside `item`.
    QSet<int> coloursDrawn(QQuickItem *item) const
    {
        const QImage frame = view->window()->grabWindow();
        const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect() & frame.rect();
        QSet<int> hues;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = frame.pixelColor(x, y);
                if (pixel.hslSaturation() > 100 && pixel.lightness() > 60 && pixel.lightness() < 230)
                    hues.insert(pixel.hslHue() / 10);
            }
        }
        return hues;
    }

    void saveScreenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("NORVO_SCREENSHOT_DIR");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            view->window()->grabWindow().save(QDir(folder).filePath(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(documents.isValid());
        qputenv("NORVO_DOCUMENTS_DIR", documents.path().toUtf8());
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        qputenv("NORVO_OPENAI_URL", service.rootUrl().toUtf8());
        CacheManager::instance().initCache(documents.filePath("preferences.ini"));
        host = std::make_unique<RequestChannelHost>(ChannelMessenger::instance(), AppSettings::openAiBaseUrl(),
                                                    [] { return std::string(); });

        const QString email = QStringLiteral("models.%1@example.org").arg(QCoreApplication::applicationPid());
        const QString userId = registerAccount(service, email, "secret 1", "Models");
        QVERIFY(!userId.isEmpty());
        LoginManager::instance().saveUserId(userId);
        LoginManager::instance().saveToken(userId);
        auto bound = await<BaseModel>([](auto done) { Api::addOrDeleteAppKey(ownKey, "1", done); });
        QVERIFY(bound && bound->respCode == "1");
        useTokenSource("2");
        QCOMPARE(LoginManager::instance().getUsedChatGptKey(), ownKey);
        auto added = await<AddChatModel>([](auto done) { Api::addChat("Models", "", done); });
        QVERIFY(added && added->respCode == "1");

        XRouter::router().resetForTesting();
        XRouter::router().go(QStringLiteral("home"));
        view = std::make_unique<OffscreenQuickWindow>(QSize(1080, 720));
        QVERIFY2(view->load(), qPrintable(view->errorText()));
        QTRY_VERIFY_WITH_TIMEOUT(chatRow("Models"), serviceWait);
        view->click(chatRow("Models"));
        QTRY_VERIFY(shownItem(QStringLiteral("input")));
    }

    void cleanup()
    {
        while (Dialogs::instance().count() > 0)
            Dialogs::instance().closeTop();
    }

    void cleanupTestCase()
    {
        view.reset();
        host.reset();
        Platform::instance().resetOverrides();
    }

    void pickedModelAndTemperatureGoWithTheNextQuestion()
    {
        openSettingsPopup();
        QQuickItem *large = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((large = shownItem("modelRow_norvo-dev-large")), serviceWait);
        for (const QString &model : offeredModels)
            QVERIFY2(shownItem("modelRow_" + model), qPrintable(model));
        QQuickItem *field = shownItem("modelField");
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QString("gpt-3.5-turbo"));
        QVERIFY(shownItem("modelRow_gpt-3.5-turbo")->property("chosen").toBool());
        QVERIFY(!shownItem("temperatureSlider"));
        QCOMPARE(shownItem("temperatureValue")->property("text").toString(), NorvoLocalManager::of().chatTemperatureOff());
        QVERIFY(isOnTop(large));
        saveScreenshot("chat-model-popup.png");

        view->click(large);
        QCOMPARE(field->property("text").toString(), QString("norvo-dev-large"));
        QVERIFY(large->property("chosen").toBool());
        QVERIFY(!shownItem("modelRow_gpt-3.5-turbo")->property("chosen").toBool());

        // The temperature starts at 1.0 when switched on; three steps down with the keys. The
        // switch, on, and the sliders are drawn in the theme's blue.
        view->click(shownItem("temperatureSwitch"));
        const QColor accent = ThemeHost::instance().colors().accentColor;
        for (QQuickItem *control : {shownItem("temperatureSwitch"), shownItem("maxTokensSlider")}) {
            QVERIFY(control);
            QTRY_VERIFY2(coloursDrawn(control) == QSet<int>{accent.hslHue() / 10}, qPrintable(control->objectName()));
        }
        QQuickItem *slider = nullptr;
        QTRY_VERIFY((slider = shownItem("temperatureSlider")));
        QCOMPARE(shownItem("temperatureValue")->property("text").toString(), QString("1.0"));
        QQuickItem *handle = slider->property("handle").value<QQuickItem *>();
        QVERIFY(handle);
        // The slider has just appeared: its handle reaches the middle (1.0 of 0 to 2) once laid out.
        QTRY_VERIFY(handle->x() > slider->width() / 4);
        view->click(handle);
        QTRY_VERIFY(slider->hasActiveFocus());
        for (int step = 0; step < 3; ++step)
            view->key(Qt::Key_Left);
        QCOMPARE(shownItem("temperatureValue")->property("text").toString(), QString("0.7"));
        saveScreenshot("chat-model-popup-chosen.png");
        saveSettingsPopup();

        ask("Which model answers now?", "model=norvo-dev-large temperature=0.7");

        // The popup opens with what was kept.
        openSettingsPopup();
        QTRY_VERIFY(shownItem("modelRow_norvo-dev-large"));
        QCOMPARE(shownItem("modelField")->property("text").toString(), QString("norvo-dev-large"));
        QVERIFY(shownItem("temperatureSwitch")->property("checked").toBool());
        QCOMPARE(shownItem("temperatureValue")->property("text").toString(), QString("0.7"));
    }

    void typedNameAndNoTemperature()
    {
        openSettingsPopup();
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = shownItem("modelField")));
        view->click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(view->window(), Qt::Key_A, Qt::ControlModifier);
        view->type("my-local-model");
        QCOMPARE(field->property("text").toString(), QString("my-local-model"));
        for (const QString &model : offeredModels)
            QVERIFY(!shownItem("modelRow_" + model)->property("chosen").toBool());
        view->click(shownItem("temperatureSwitch"));
        QTRY_VERIFY(!shownItem("temperatureSlider"));
        saveSettingsPopup();

        ask("And with a name of my own?", "model=my-local-model temperature=default");
    }

    // The list is asked for once per session; the refresh control asks again.
    void refreshAsksTheServerAgain()
    {
        const QByteArray listed = "GET /v1/models 200";
        const int before = int(service.consoleOutput().count(listed));
        QCOMPARE(before, 1);
        openSettingsPopup();
        QTRY_VERIFY(shownItem("modelRow_gpt-4o-mini"));
        view->click(shownItem("modelRefresh"));
        QVERIFY(service.waitForOutput(listed, before + 1, serviceWait));
        QTRY_VERIFY(shownItem("modelRow_gpt-4o-mini"));
        // Closing without saving keeps what was kept.
        Dialogs::instance().closeTop();
        QTRY_COMPARE(Dialogs::instance().count(), 0);
    }

    void withoutTheOwnKeyThereIsNoModelChoice()
    {
        useTokenSource("1");
        QCOMPARE(LoginManager::instance().getUsedChatGptKey(), QString());
        openSettingsPopup();
        QVERIFY(!shownItem("modelField"));
        QVERIFY(!shownItem("temperatureSwitch"));
        saveSettingsPopup();
        useTokenSource("2");
    }
};

QTEST_MAIN(ChatModelViewTest)
#include "tst_chat_model_view.moc"
