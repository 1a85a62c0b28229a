#include "CancelToken.h"
#include "NetUtils.h"
#include "StreamDelivery.h"
#include "StreamedBody.h"
#include "core/AppSettings.h"
#include "network/ServiceStreamDecoder.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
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

// The exchange of one streamed reply, alive until its reply finishes.
struct StreamExchange {
    StreamDelivery delivery;
    ServiceStreamDecoder decoder;
};

} // namespace

void NetUtils::sendMessageStream(const nlohmann::ordered_json &body, const QString &uid, StreamHandlers handlers,
                                 const std::shared_ptr<CancelToken> &cancelToken)
{
    const auto requestHeaders = headers(uid);
    const QByteArray bytes = encodeBody(body);

    QNetworkAccessManager *client = createClient();
    QNetworkRequest request = buildRequest(streamChatUrl(), requestHeaders, bytes.size());
    askForUncompressedBody(request);
    QNetworkReply *reply = client->post(request, bytes);
    reply->setReadBufferSize(streamReadPortion);
    const Timeouts limits = timeouts();
    watchTimeouts(reply, limits);
    QTimer *fragmentWait = watchFragments(reply, limits.firstData);
    auto exchange = std::make_shared<StreamExchange>(StreamExchange{StreamDelivery(std::move(handlers)), {}});

    const auto cancelled = [cancelToken] { return cancelToken && cancelToken->isCancelled(); };
    const auto finishBody = readStreamedBody(reply, exchange, &StreamExchange::decoder, fragmentWait, cancelled);
    QObject::connect(reply, &QNetworkReply::finished, client, [client, reply, exchange, finishBody] {
        const auto done = [client, reply] {
            reply->deleteLater();
            client->deleteLater();
        };
        if (const auto failure = transportFailure(reply)) {
            exchange->delivery.fail(*failure);
            done();
            return;
        }
        finishBody(done);
    });
    if (cancelToken) {
        if (cancelToken->isCancelled())
            reply->abort();
        else
            QObject::connect(cancelToken.get(), &CancelToken::cancelled, reply, &QNetworkReply::abort);
    }
}
