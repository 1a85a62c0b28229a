#include "DirectStreamTransport.h"

#include "OpenAiServer.h"
#include "channel/NativeChannel.h"
#include "core/Platform.h"

#include <QNetworkProxyFactory>
#include <QTimer>
#include <QUrl>

namespace DirectStreamTransport {

namespace {

QString systemProxyText()
{
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(OpenAiServer::baseUrl())));
    const bool none = proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy;
    const QString host = none || proxies.first().hostName().isEmpty() ? QStringLiteral("null") : proxies.first().hostName();
    const QString port = none ? QStringLiteral("null") : QString::number(proxies.first().port());
    return host + QLatin1Char(':') + port;
}

} // namespace

QString proxyRule(const QString &proxyText)
{
    return QStringLiteral("PROXY ") + proxyText + QStringLiteral(";DIRECT;");
}

bool useHttpClient(const QString &operatingSystem, const std::optional<QString> &proxyText)
{
    return (proxyText && proxyText->size() >= 12) || operatingSystem == QLatin1String("windows");
}

void findProxyText(QObject *context, std::function<void(std::optional<QString>)> onProxy,
                   std::function<void()> onFailure)
{
    const QString os = Platform::instance().operatingSystem();
    if (os == QLatin1String("windows")) {
        NativeChannel::getWindowsProxy(
            context, [onProxy](const QString &proxy) { onProxy(proxy); },
            [onFailure](const MethodResult &) { onFailure(); });
        return;
    }
    const std::optional<QString> proxy =
        Platform::instance().isPhone() ? std::optional<QString>(systemProxyText()) : std::nullopt;
    QTimer::singleShot(0, context, [onProxy = std::move(onProxy), proxy] { onProxy(proxy); });
}

} // namespace DirectStreamTransport
