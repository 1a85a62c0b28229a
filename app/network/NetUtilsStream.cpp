#include "CancelToken.h"
#include "NetUtils.h"
#include "chat/ServiceStreamDecoder.h"
#include "startup/AppSettings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace {

// The streamed chat lives at the root of the service's host, outside the /norvo/ prefix.
QString streamChatUrl()
{
    QUrl url(AppSettings::serviceBaseUrl());
    url.setPath(QStringLiteral("/stream/chat"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString();
}

bool hasSuccessStatus(const QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
}

// The exchange of one streamed reply, alive until its reply finishes.
struct StreamExchange {
    NetUtils::StreamHandlers handlers;
    ServiceStreamDecoder decoder;
    bool over = false; // an error was reported: nothing more reaches the handlers

    void deliver(const QList<StreamEvent> &events)
    {
        for (const StreamEvent &event : events) {
            if (over)
                return;
            if (event.kind == StreamEvent::Kind::fragment) {
                handlers.onFragment(event.fragment);
            } else if (event.kind == StreamEvent::Kind::done) {
                handlers.onDone(event.tokens);
            } else {
                over = true;
                handlers.onError(event.error);
            }
        }
    }

    void fail(const QString &message)
    {
        if (over)
            return;
        over = true;
        handlers.onError(std::make_exception_ptr(NetException(message, NetErrorType::unknown)));
    }
};

} // namespace

void NetUtils::sendMessageStream(const nlohmann::ordered_json &body, const QString &uid, StreamHandlers handlers,
                                 const std::shared_ptr<CancelToken> &cancelToken)
{
    const auto requestHeaders = headers(uid);
    const QByteArray bytes = encodeBody(body);

    QNetworkAccessManager *client = createClient();
    QNetworkReply *reply = client->post(buildRequest(streamChatUrl(), requestHeaders, bytes.size()), bytes);
    watchTimeouts(reply, timeouts());
    auto exchange = std::make_shared<StreamExchange>();
    exchange->handlers = std::move(handlers);

    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, exchange] {
        // The body of a refused request is not the service's records; `finished` reports it.
        if (!hasSuccessStatus(reply))
            return;
        exchange->deliver(exchange->decoder.feed(reply->readAll()));
        if (exchange->over)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, client, [client, reply, exchange] {
        reply->deleteLater();
        client->deleteLater();
        if (const auto timeout = timeoutError(reply))
            exchange->fail(*timeout);
        else if (reply->error() != QNetworkReply::NoError)
            exchange->fail(reply->errorString());
        else if (!hasSuccessStatus(reply))
            exchange->fail(QStringLiteral("HTTP status %1")
                               .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()));
        else
            exchange->deliver(exchange->decoder.feed(reply->readAll()) + exchange->decoder.finish());
    });
    if (cancelToken) {
        if (cancelToken->isCancelled())
            reply->abort();
        else
            QObject::connect(cancelToken.get(), &CancelToken::cancelled, reply, &QNetworkReply::abort);
    }
}
