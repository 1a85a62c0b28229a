#pragma once

#include <QString>
#include <QObject>
#include <functional>
#include <optional>

// How the direct chat with an own key travels: the app's HTTP client, or the host's native channel.
namespace DirectStreamTransport {

// "PROXY host:port;DIRECT;": through the proxy, and directly when the proxy cannot be reached.
QString proxyRule(const QString &proxyText);

// The HTTP client is used on Windows, and wherever the proxy text is usable (12 characters or
// more: "null:null" is what a phone reports without a proxy).
bool useHttpClient(const QString &operatingSystem, const std::optional<QString> &proxyText);

// The proxy text of this platform, delivered later on the UI thread: phones ask the system proxy
// reader ("host:port", an absent part written as "null"), Windows asks the host, and the other
// platforms have none. `onFailure` runs instead when the host cannot be asked.
void findProxyText(QObject *context, std::function<void(std::optional<QString>)> onProxy,
                   std::function<void()> onFailure);

} // namespace DirectStreamTransport
