#include "Api.h"
#include "DirectStreamTransport.h"
#include "OpenAiServer.h"
#include "UsageCheck.h"
#include "channel/NativeChannel.h"
#include "core/AppSettings.h"
#include "core/LoginManager.h"
#include "core/Platform.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrlQuery>

namespace UsageCheck {

Verdict judge(const QByteArray &body)
{
    const nlohmann::json reply = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (!reply.is_object())
        return {};
    const auto error = reply.find("error");
    if (error == reply.end() || !error->is_object())
        return {};
    const auto code = error->find("code");
    if (code == error->end() || !code->is_string())
        return {};
    const std::string text = code->get<std::string>();
    if (text != "account_deactivated" && text != "invalid_api_key")
        return {};
    Verdict verdict;
    verdict.valid = false;
    verdict.code = QString::fromStdString(text);
    const auto message = error->find("message");
    if (message != error->end() && message->is_string())
        verdict.message = QString::fromStdString(message->get<std::string>());
    return verdict;
}

Verdict judgeModelsReply(const OpenAiGet::Result &result)
{
    if (result.isSuccess())
        return {};
    Verdict verdict;
    verdict.valid = false;
    if (!result.status)
        return verdict;
    verdict.code = QString::number(*result.status);
    if (*result.status == 401 || *result.status == 403)
        verdict.message = result.serverMessage();
    return verdict;
}

std::optional<Proxy> usableProxy(const std::optional<QString> &proxyText)
{
    if (!proxyText)
        return std::nullopt;
    const qsizetype colon = proxyText->lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString host = proxyText->left(colon);
    bool isNumber = false;
    const int port = proxyText->mid(colon + 1).toInt(&isNumber);
    if (host.isEmpty() || host == QLatin1String("null") || !isNumber || port <= 0 || port > 65535)
        return std::nullopt;
    return Proxy{host, quint16(port)};
}

} // namespace UsageCheck

namespace {

constexpr std::chrono::milliseconds proxyTimeout{10000};

using OnValid = std::function<void(const QString &reply)>;
using OnInvalid = std::function<void(const QString &code, const QString &message)>;

void deliver(const QByteArray &body, const OnValid &onValid, const OnInvalid &onInvalid)
{
    const UsageCheck::Verdict verdict = UsageCheck::judge(body);
    if (verdict.valid)
        onValid(QString::fromUtf8(body));
    else
        onInvalid(verdict.code, verdict.message);
}

// The check through the host: a completed exchange is judged by its body, any other outcome is a
// rejection without a message.
void checkThroughChannel(const QString &url, const QString &key, const OnValid &onValid, const OnInvalid &onInvalid)
{
    auto *context = new QObject;
    NativeChannel::sendRequest(
        url, QString(), true, {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + key}}, context,
        [context, onValid, onInvalid](const NativeChannel::Response &response) {
            context->deleteLater();
            if (response.isCompleted())
                deliver(response.data.toUtf8(), onValid, onInvalid);
            else
                onInvalid(response.errorCode, QString());
        });
}

// The check straight through a phone's proxy ("PROXY host:port;DIRECT;": a proxy that cannot be
// reached is followed by the same request without one). `fallBack` runs when the exchange does
// not complete with a status of 200 to 299.
void checkThroughProxy(const QString &url, const QString &key, const std::optional<UsageCheck::Proxy> &proxy,
                       const OnValid &onValid, const OnInvalid &onInvalid, std::function<void()> fallBack)
{
    QNetworkAccessManager *client = NetUtils::createClient();
    client->setProxy(proxy ? QNetworkProxy(QNetworkProxy::HttpProxy, proxy->host, proxy->port)
                           : QNetworkProxy(QNetworkProxy::NoProxy));
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setTransferTimeout(0); // the limits are watchTimeouts'
    QNetworkReply *reply = client->get(request);
    NetUtils::watchTimeouts(reply, {proxyTimeout, proxyTimeout});
    QObject::connect(reply, &QNetworkReply::finished, client,
                     [client, reply, url, key, proxy, onValid, onInvalid, fallBack] {
                         reply->deleteLater();
                         client->deleteLater();
                         const QNetworkReply::NetworkError error = reply->error();
                         if (proxy && error >= QNetworkReply::ProxyConnectionRefusedError
                             && error <= QNetworkReply::UnknownProxyError && !NetUtils::timeoutError(reply)) {
                             checkThroughProxy(url, key, std::nullopt, onValid, onInvalid, fallBack);
                             return;
                         }
                         if (NetUtils::transportFailure(reply)) {
                             fallBack();
                             return;
                         }
                         deliver(reply->readAll(), onValid, onInvalid);
                     });
}

// The check of a server other than the build setting's, which need not have the usage path.
void checkWithModelList(const QString &key, const OnValid &onValid, const OnInvalid &onInvalid)
{
    auto *context = new QObject;
    OpenAiGet::get(OpenAiServer::urlOf(QStringLiteral("/v1/models")), key, context,
                   [context, onValid, onInvalid](const OpenAiGet::Result &result) {
                       context->deleteLater();
                       const UsageCheck::Verdict verdict = UsageCheck::judgeModelsReply(result);
                       if (verdict.valid)
                           onValid(QString::fromUtf8(result.body));
                       else
                           onInvalid(verdict.code, verdict.message);
                   });
}

} // namespace

void Api::getLeftToken(const QString &date, std::function<void(const QString &reply)> onValid,
                       std::function<void(const QString &code, const QString &message)> onInvalid,
                       const QString &key)
{
    const QString usedKey = key.isEmpty() ? LoginManager::instance().getUsedChatGptKey() : key;
    if (!OpenAiServer::isDefault()) {
        checkWithModelList(usedKey, onValid, onInvalid);
        return;
    }
    QUrl url(NetUtils::joinUrl(AppSettings::openAiBaseUrl(), QStringLiteral("/v1/usage")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("date"), date);
    url.setQuery(query);
    const QString urlText = url.toString(QUrl::FullyEncoded);

    if (!Platform::instance().isPhone()) {
        checkThroughChannel(urlText, usedKey, onValid, onInvalid);
        return;
    }
    auto *context = new QObject; // lives until the proxy text is known
    const auto throughChannel = [urlText, usedKey, onValid, onInvalid] {
        checkThroughChannel(urlText, usedKey, onValid, onInvalid);
    };
    DirectStreamTransport::findProxyText(
        context,
        [context, urlText, usedKey, onValid, onInvalid, throughChannel](const std::optional<QString> &proxyText) {
            context->deleteLater();
            if (const auto proxy = UsageCheck::usableProxy(proxyText))
                checkThroughProxy(urlText, usedKey, proxy, onValid, onInvalid, throughChannel);
            else
                throughChannel();
        },
        [context, throughChannel] {
            context->deleteLater();
            throughChannel();
        });
}
