#include "RequestChannelHost.h"
#include "SystemProxy.h"
#include "channel/ChannelMessenger.h"
#include "startup/AppMain.h"
#include "startup/AppSettings.h"

#include <QGuiApplication>
#include <QNetworkInformation>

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

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    WindowsConsole::attachToConsole();
    const ComApartment com;
#endif
    QGuiApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Norvo"));
#ifdef Q_OS_WIN
    NativeWindowSetup nativeWindowSetup;
#endif
    registerPlatformServices();
    // The channel is served before `app` starts, and until the event loop has ended.
    const RequestChannelHost requestChannel(ChannelMessenger::instance(), AppSettings::openAiBaseUrl(),
                                            &SystemProxy::read);

    QStringList arguments = application.arguments();
    arguments.removeFirst(); // `app` gets the arguments without the program name
    if (!app::main(arguments))
        return 1;
    return application.exec();
}
