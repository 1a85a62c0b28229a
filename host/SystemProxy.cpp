#include "SystemProxy.h"

#include "ProxyText.h"
#include "channel/NativeChannel.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include "windows/WinHttpProxy.h"
#endif

namespace SystemProxy {

std::string read()
{
#ifdef _WIN32
    const std::string proxy = WinHttpProxy::currentUserProxy();
#else
    const std::string proxy = ProxyText::fromEnvironment([](const char *name) {
        const char *value = std::getenv(name);
        return value ? std::string(value) : std::string();
    });
#endif
    if (!proxy.empty()) {
        const QString shown = NativeChannel::redactedProxy(QString::fromStdString(proxy));
        std::printf("Converted string: %s\n", shown.toLocal8Bit().constData());
        std::fflush(stdout);
    }
    return proxy;
}

} // namespace SystemProxy
