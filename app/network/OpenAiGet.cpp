#include "OpenAiGet.h"

#include "NetUtils.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace OpenAiGet {

namespace {

constexpr std::chrono::milliseconds limit{10000};

} // namespace

QString Result::serverMessage() const
{
    const nlohmann::json reply = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (!reply.is_object())
        return {};
    const auto error = reply.find("error");
    if (error == reply.end() || !error->is_object())
        return {};
    const auto message = error->find("message");
    return message != error->end() && message->is_string() ? QString::fromStdString(message->get<std::string>())
                                                            : QString();
}

void get(const QString &url, const QString &key, QObject *context, std::function<void(const Result &)> done)
{
    QNetworkAccessManager *client = NetUtils::createClient();
    QNetworkRequest request{QUrl(url)};
    if (!key.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.setTransferTimeout(0); // the limits are watchTimeouts'
    QNetworkReply *reply = client->get(request);
    NetUtils::watchTimeouts(reply, {limit, limit});
    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, client, [client, reply, guard, done = std::move(done)] {
        reply->deleteLater();
        client->deleteLater();
        if (!guard)
            return;
        Result result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (const auto timeout = NetUtils::timeoutError(reply)) {
            result.failure = *timeout;
        } else if (status.isValid()) {
            result.status = status.toInt();
            result.body = reply->readAll();
        } else {
            result.failure = reply->errorString();
        }
        done(result);
    });
}

} // namespace OpenAiGet
