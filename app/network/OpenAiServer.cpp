#include "OpenAiServer.h"

#include "NetUtils.h"
#include "core/AppSettings.h"
#include "core/CacheManager.h"

#include <QHostAddress>
#include <QUrl>

namespace OpenAiServer {

namespace {

QString chosenAddress()
{
    const PreferencesStore *prefs = CacheManager::instance().prefs();
    return prefs ? prefs->value(QLatin1String(preferenceKey)) : QString();
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString withoutTrailingParts(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    if (address.endsWith(QLatin1String("/v1")))
        address.chop(3);
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

QString defaultBaseUrl()
{
    return AppSettings::openAiBaseUrl();
}

QString baseUrl()
{
    const QString chosen = chosenAddress();
    return chosen.isEmpty() ? defaultBaseUrl() : chosen;
}

bool isDefault()
{
    return baseUrl() == defaultBaseUrl();
}

void choose(const QString &address)
{
    PreferencesStore *prefs = CacheManager::instance().prefs();
    if (!prefs)
        return;
    if (address.isEmpty() || address == defaultBaseUrl())
        prefs->remove(QLatin1String(preferenceKey));
    else
        prefs->setValue(QLatin1String(preferenceKey), address);
}

AddressCheck checkAddress(const QString &text)
{
    AddressCheck check;
    check.address = withoutTrailingParts(text.trimmed());
    const QUrl url(check.address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool isHttp = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // A query or fragment would end up in the middle of every address built from this one.
    if (!url.isValid() || !isHttp || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return check;
    if (scheme == QLatin1String("https"))
        check.kind = AddressCheck::Kind::encrypted;
    else if (isLoopbackHost(url.host()))
        check.kind = AddressCheck::Kind::loopback;
    else
        check.kind = AddressCheck::Kind::plainHttp;
    return check;
}

QString urlOf(const QString &path)
{
    return NetUtils::joinUrl(baseUrl(), path);
}

} // namespace OpenAiServer
