// norvo-gallery: renders named scenes offscreen to PNG files.
//
//   norvo-gallery --out artifacts/gallery [--lang en|zh] [--list] [scene ...]
//
// Every scene is rendered in light and dark, in the desktop size (1080 x 720, Linux) and the phone
// size (390 x 844, Android), as <out>/<scene>-<desktop|phone>-<light|dark>.png. A scene is a QML
// file under tools/gallery/scenes/ (an Item that fills the window; it may open panels, toasts or
// routes when it is completed).

#include "GallerySession.h"
#include "core/CacheManager.h"
#include "core/Platform.h"
#include "event/EventBus.h"
#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ShellSetup.h"
#include "shell/ThemeHost.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

void qml_register_types_Norvo();

namespace {

struct Form {
    const char *name;
    const char *operatingSystem;
    QSize size;
};

const Form forms[] = {
    {"desktop", "linux", {1080, 720}},
    {"phone", "android", {390, 844}},
};

void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Back to a clean application state between two renders.
void resetState()
{
    XLoading::hide();
    while (Dialogs::instance().count() > 0)
        Dialogs::instance().closeTop();
    XRouter::router().resetForTesting();
    GallerySession::signOut();
}

bool render(QQmlEngine &engine, const QString &scene, const Form &form, bool dark, const QString &outDir)
{
    resetState();
    Platform::instance().overrideOperatingSystem(QString::fromLatin1(form.operatingSystem));
    Platform::instance().overrideWindowSize(QSizeF(form.size));
    ThemeHost::instance().setMode(dark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light);

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/gallery/GalleryWindow.qml")));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("scene"), QUrl(QStringLiteral("qrc:/gallery/scenes/%1.qml").arg(scene))},
         {QStringLiteral("width"), form.size.width()},
         {QStringLiteral("height"), form.size.height()}}));
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
        std::fprintf(stderr, "scene %s: %s\n", qPrintable(scene), qPrintable(component.errorString()));
        return false;
    }
    window->show();
    settle(900); // enter transitions, toast fade-in and a few animation frames
    const QImage image = window->grabWindow();
    const QString file = QStringLiteral("%1/%2-%3-%4.png")
                             .arg(outDir, scene, QString::fromLatin1(form.name),
                                  dark ? QStringLiteral("dark") : QStringLiteral("light"));
    if (image.isNull() || !image.save(file)) {
        std::fprintf(stderr, "scene %s: cannot write %s\n", qPrintable(scene), qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    window->hide();
    resetState();
    settle(50);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QTemporaryDir home; // the gallery never touches the user's preferences
    qputenv("NORVO_CONFIG_DIR", home.path().toUtf8());
    // Scenes with a signed-in user ask the service now and then: point the service addresses at a local
    // port where nothing listens, so the gallery never leaves the machine.
    for (const char *variable : {"NORVO_SERVICE_URL", "NORVO_OPENAI_URL"})
        qputenv(variable, "http://127.0.0.1:9/norvo/");
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders Norvo's screens and helpers to PNG files."));
    parser.addHelpOption();
    QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Output folder."), QStringLiteral("folder"),
                                 QStringLiteral("artifacts/gallery"));
    QCommandLineOption langOption(QStringLiteral("lang"), QStringLiteral("Text language (en or zh)."),
                                  QStringLiteral("language"), QStringLiteral("en"));
    QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("List the scenes and stop."));
    parser.addOptions({outOption, langOption, listOption});
    parser.addPositionalArgument(QStringLiteral("scene"), QStringLiteral("Scenes to render (default: all)."));
    parser.process(app);

    QStringList scenes = QDir(QStringLiteral(":/gallery/scenes")).entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name);
    for (QString &scene : scenes)
        scene.chop(4);
    if (parser.isSet(listOption)) {
        for (const QString &scene : scenes)
            std::printf("%s\n", qPrintable(scene));
        return 0;
    }
    QStringList wanted = parser.positionalArguments();
    for (const QString &scene : wanted) {
        if (!scenes.contains(scene)) {
            std::fprintf(stderr, "no scene %s (see --list)\n", qPrintable(scene));
            return 2;
        }
    }
    if (wanted.isEmpty())
        wanted = scenes;

    const QString outDir = parser.value(outOption);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        return 1;
    }

    CacheManager::instance().initCache(home.filePath(QStringLiteral("preferences.ini")));
    QString error;
    if (!ShellSetup::loadTexts(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    NorvoLocalManager::of().setLanguageCode(parser.value(langOption));
    ShellSetup::setStyle();
    qml_register_types_Norvo();
    GallerySession session;
    qmlRegisterSingletonInstance("NorvoGallery", 1, 0, "GallerySession", &session);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    ShellSetup::prepareEngine(engine);

    bool ok = true;
    for (const QString &scene : wanted) {
        for (const Form &form : forms) {
            for (bool dark : {false, true})
                ok = render(engine, scene, form, dark, outDir) && ok;
        }
    }
    return ok ? 0 : 1;
}
