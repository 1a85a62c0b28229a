#include "RequestChannelHost.h"
#include "SystemProxy.h"
#include "channel/ChannelMessenger.h"
#include "core/AppSettings.h"
#include "startup/AppMain.h"
#include "startup/FrameReport.h"

#include <QGuiApplication>
#include <QNetworkInformation>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <chrono>
#include <cstdio>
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
// a step here; the others come with the Qt modules and `app` links them in.
void registerPlatformServices()
{
    QNetworkInformation::loadDefaultBackend(); // without a backend the app simply has no reachability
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

// With NORVO_REPORT_FIRST_FRAME set, prints "norvo first frame <ns>" once, when the window has
// shown its first frame: the steady (monotonic) clock in nanoseconds, so that a start-up benchmark
// can compare it with the moment it started the program.
void reportFirstFrame()
{
    QQuickWindow *window = mainWindow();
    if (qEnvironmentVariableIsEmpty("NORVO_REPORT_FIRST_FRAME") || !window)
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection] {
        QObject::disconnect(*connection);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("norvo first frame %lld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
    });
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
    reportFirstFrame();
    FrameReport::startIfAsked(mainWindow());
#ifdef NORVO_E2E_DRIVER
    E2eDriver::startFromEnvironment(&application);
#endif
    return application.exec();
}
