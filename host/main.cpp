#include "NetworkConnectivity.h"
#include "RequestChannelHost.h"
#include "SystemProxy.h"
#include "channel/ChannelMessenger.h"
#include "core/AppSettings.h"
#include "startup/AppMain.h"
#include "startup/FrameReport.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#ifdef NORVO_E2E_DRIVER
#include "E2eDriver.h"
#endif

#ifdef Q_OS_WIN
#include "NativeWindowSetup.h"
#include "windows/ComApartment.h"
#include "windows/WindowsConsole.h"
#endif

namespace {

// The platform services `app` relies on, in their fixed order: network connectivity, menu bar,
// screen information, SQLite, URL launching, window management. Only network connectivity needs
// a step here (its backend loads at the first question); the others come with the Qt modules and
// `app` links them in.
void registerPlatformServices()
{
    NetworkConnectivity::registerService();
}

// The application's window, once `app` has loaded it.
QQuickWindow *mainWindow()
{
    if (!app::engine())
        return nullptr;
    for (QObject *root : app::engine()->rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(root))
            return window;
    }
    return nullptr;
}

// Prints "norvo <what> <ns>" once, at the first frame drawn after `inScene` held for the scene
// being drawn: the steady (monotonic) clock in nanoseconds, so that a start-up benchmark can
// compare it with the moment it started the program. `inScene` runs while the scene is
// synchronised (the UI thread waits then, whatever the render loop), until it holds.
void reportFrameOnce(QQuickWindow *window, const char *what, std::function<bool()> inScene)
{
    struct Watch {
        std::atomic<bool> seen = false;
        QMetaObject::Connection sync;
        QMetaObject::Connection swap;
    };
    auto watch = std::make_shared<Watch>();
    watch->sync = QObject::connect(window, &QQuickWindow::beforeSynchronizing, window,
                                   [watch, inScene = std::move(inScene)] {
                                       if (!inScene())
                                           return;
                                       QObject::disconnect(watch->sync);
                                       watch->seen = true;
                                   }, Qt::DirectConnection);
    watch->swap = QObject::connect(window, &QQuickWindow::frameSwapped, window, [watch, what] {
        if (!watch->seen)
            return;
        QObject::disconnect(watch->swap);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("norvo %s %lld\n", what,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
    }, Qt::DirectConnection);
}

// Whether the scene holds a screen of the router (a Controls page): the controls are loaded and
// the first screen is built with them.
bool showsAScreen(const QQuickItem *item)
{
    if (item->inherits("QQuickPage") && item->isVisible())
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(), showsAScreen);
}

// With NORVO_REPORT_FIRST_FRAME set, prints "norvo first frame <ns>" at the window's first frame
// and "norvo ready <ns>" at the first frame that shows a screen of the application (the splash
// screen, with the controls loaded).
void reportStartFrames()
{
    QQuickWindow *window = mainWindow();
    if (qEnvironmentVariableIsEmpty("NORVO_REPORT_FIRST_FRAME") || !window)
        return;
    reportFrameOnce(window, "first frame", [] { return true; });
    reportFrameOnce(window, "ready", [window] { return showsAScreen(window->contentItem()); });
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    WindowsConsole::attachToConsole();
    const ComApartment com;
#endif
    QGuiApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Norvo"));
    // Desktops match the window to its launcher (and so to its name and icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(NORVO_APP_ID));
#ifdef Q_OS_WIN
    NativeWindowSetup nativeWindowSetup;
#endif
    registerPlatformServices();
    // The channel is served before `app` starts, and until the event loop has ended.
    const RequestChannelHost requestChannel(ChannelMessenger::instance(), AppSettings::openAiBaseUrl(),
                                            &SystemProxy::read);

    QStringList arguments = application.arguments();
    arguments.removeFirst(); // `app` gets the arguments without the program name
    if (!app::main(arguments)) {
        // Diagnostic printing is off in `app`: say here why the window never came.
        std::fputs("Failed to create view controller.\n", stderr);
        for (const QString &error : app::startupErrors())
            std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    reportStartFrames();
    FrameReport::startIfAsked(mainWindow());
#ifdef NORVO_E2E_DRIVER
    E2eDriver::startFromEnvironment(&application);
#endif
    return application.exec();
}
