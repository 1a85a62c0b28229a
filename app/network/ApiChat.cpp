#include "Api.h"
#include "CancelToken.h"
#include "DirectStreamTransport.h"
#include "OpenAiServer.h"
#include "StreamDelivery.h"
#include "StreamedBody.h"
#include "channel/NativeChannel.h"
#include "core/Platform.h"
#include "models/ModelReadError.h"
#include "network/OpenAiStreamParser.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace {

// The exchange of one direct reply: its parser and where its events go.
struct DirectExchange {
    StreamDelivery delivery;
    OpenAiStreamParser parser;
};

QString completionsUrl()
{
    return OpenAiServer::urlOf(QStringLiteral("/v1/chat/completions"));
}

bool isProxyFailure(QNetworkReply::NetworkError error)
{
    return error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError;
}

// The HTTP client path. With a proxy, a proxy that cannot be reached is followed by the same
// request without one ("PROXY host:port;DIRECT;").
void postThroughHttpClient(const QByteArray &body, const QString &apiKey, const std::optional<QString> &proxyText,
                           std::shared_ptr<DirectExchange> exchange, std::shared_ptr<CancelToken> cancelToken)
{
    auto *client = new QNetworkAccessManager;
    client->setCookieJar(nullptr);
    const bool throughProxy = proxyText && !proxyText->isEmpty();
    if (throughProxy) {
        const QUrl proxy = QUrl::fromUserInput(*proxyText);
        client->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host(), static_cast<quint16>(proxy.port())));
    } else {
        client->setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest request = NetUtils::buildRequest(
        completionsUrl(), {{"Authorization", "Bearer " + apiKey.toUtf8()}, {"Content-Type", "application/json"}},
        body.size());
    NetUtils::askForUncompressedBody(request);
    QNetworkReply *reply = client->post(request, body);
    reply->setReadBufferSize(streamReadPortion);
    const std::chrono::milliseconds limit = NetUtils::timeouts().direct;
    NetUtils::watchTimeouts(reply, {limit, limit});
    QTimer *fragmentWait = NetUtils::watchFragments(reply, limit);

    const auto finishBody = readStreamedBody(reply, exchange, &DirectExchange::parser, fragmentWait,
                                             [cancelToken] { return cancelToken->isCancelled(); });
    QObject::connect(reply, &QNetworkReply::finished, client,
                     [client, reply, body, apiKey, throughProxy, exchange, cancelToken, finishBody] {
                         const auto done = [client, reply] {
                             reply->deleteLater();
                             client->deleteLater();
                         };
                         if (throughProxy && isProxyFailure(reply->error()) && !cancelToken->isCancelled()) {
                             done();
                             postThroughHttpClient(body, apiKey, std::nullopt, exchange, cancelToken);
                             return;
                         }
                         if (const auto failure = NetUtils::transportFailure(reply)) {
                             exchange->delivery.fail(*failure);
                             done();
                             return;
                         }
                         finishBody(done);
                     });
    QObject::connect(cancelToken.get(), &CancelToken::cancelled, reply, &QNetworkReply::abort);
}

// The native channel path: the host performs the request and sends the body as events, then
// an end event. Subscribing comes first so that no piece is missed.
void postThroughNativeChannel(const QByteArray &body, const QString &apiKey, std::shared_ptr<DirectExchange> exchange,
                              std::shared_ptr<CancelToken> cancelToken)
{
    EventStream *events = NativeChannel::enableEventReceiver();
    const std::chrono::milliseconds limit = NetUtils::timeouts().direct;
    // The wait for the next fragment: pieces without text do not restart it, and a host that
    // sends no end event cannot keep the chat waiting either.
    auto *fragmentWait = new QTimer(events);
    fragmentWait->setSingleShot(true);
    fragmentWait->setInterval(limit);
    const auto finish = [events] {
        events->cancel();
        events->deleteLater();
    };
    QObject::connect(events, &EventStream::dataReceived, events,
                     [exchange, fragmentWait, finish](const QVariant &piece) {
                         const QByteArray bytes = piece.typeId() == QMetaType::QByteArray ? piece.toByteArray()
                                                                                           : piece.toString().toUtf8();
                         if (exchange->delivery.deliver(exchange->parser.feed(bytes)))
                             fragmentWait->start();
                         if (exchange->delivery.isOver())
                             finish();
                     });
    QObject::connect(events, &EventStream::errorReceived, events,
                     [exchange, finish](const QString &code, const QString &message) {
                         exchange->delivery.fail(code + QLatin1Char(' ') + message);
                         finish();
                     });
    // The transfer has ended: a reply without "[DONE]" is incomplete.
    QObject::connect(events, &EventStream::ended, events, [exchange, finish] {
        exchange->delivery.deliver(exchange->parser.finish());
        finish();
    });
    QObject::connect(fragmentWait, &QTimer::timeout, events, [exchange, finish, limit] {
        exchange->delivery.fail(QStringLiteral("No reply text for %1 ms").arg(limit.count()));
        NativeChannel::cancelStreamRequest();
        finish();
    });
    QObject::connect(cancelToken.get(), &CancelToken::cancelled, events, [exchange, finish] {
        NativeChannel::cancelStreamRequest();
        exchange->delivery.fail(QStringLiteral("The request was cancelled"));
        finish();
    });
    fragmentWait->start();
    // The host knows the build setting's address; another server's is passed along.
    NativeChannel::sendStreamRequest(QString::fromUtf8(body), apiKey,
                                     OpenAiServer::isDefault() ? QString() : completionsUrl());
}

} // namespace

void Api::sendMessage(const nlohmann::ordered_json &body, const QString &uid,
                      std::function<void(const ChatRes &reply)> onSuccess,
                      std::function<void(std::exception_ptr error)> onError)
{
    NetUtils::requestMap(
        QStringLiteral("chat"), body,
        [onSuccess = std::move(onSuccess), onError = std::move(onError)](std::optional<nlohmann::json> payload,
                                                                          std::exception_ptr error) {
            if (error) {
                onError(error);
                return;
            }
            try {
                onSuccess(ChatRes::fromJson(*payload));
            } catch (const ModelReadError &) {
                onError(std::current_exception());
            }
        },
        QString(), uid);
}

QByteArray Api::directChatBody(const nlohmann::ordered_json &messages, int maxTokens, const DirectChatOptions &options)
{
    nlohmann::ordered_json body;
    body["model"] = options.model.toStdString();
    body["messages"] = messages;
    body["max_tokens"] = maxTokens;
    if (options.temperature)
        body["temperature"] = *options.temperature;
    body["stream"] = true;
    return QByteArray::fromStdString(body.dump());
}

void Api::sendMessageOriginStream(const nlohmann::ordered_json &messages, int maxTokens, const QString &apiKey,
                                  const DirectChatOptions &options, NetUtils::StreamHandlers handlers,
                                  const std::shared_ptr<CancelToken> &cancelToken)
{
    const QByteArray bytes = directChatBody(messages, maxTokens, options);
    auto exchange = std::make_shared<DirectExchange>(DirectExchange{StreamDelivery(std::move(handlers)), {}});
    const std::shared_ptr<CancelToken> token = cancelToken ? cancelToken : CancelToken::create();

    auto *context = new QObject; // lives until the proxy text is known
    DirectStreamTransport::findProxyText(
        context,
        [context, bytes, apiKey, exchange, token](const std::optional<QString> &proxyText) {
            context->deleteLater();
            if (token->isCancelled())
                return exchange->delivery.fail(QStringLiteral("The request was cancelled"));
            if (DirectStreamTransport::useHttpClient(Platform::instance().operatingSystem(), proxyText))
                postThroughHttpClient(bytes, apiKey, proxyText, exchange, token);
            else
                postThroughNativeChannel(bytes, apiKey, exchange, token);
        },
        [context, exchange] {
            context->deleteLater();
            exchange->delivery.fail(QStringLiteral("The system proxy could not be read"));
        });
}
