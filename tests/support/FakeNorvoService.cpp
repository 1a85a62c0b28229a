/*
 * Fakes the service over LocalHttpServer: each complete request is deciphered with RC4 under the
 * request key, parsed as JSON when possible, recorded, announced through requestReceived, then
 * answered. The reply comes from the handler when one is set, else from the per-endpoint table,
 * else a default success envelope. Answers can be withheld, delayed, cut off or sent as timed
 * chunks; the delayed and chunked steps hold the socket through a QPointer, so a connection
 * deleted meanwhile is skipped.
 */
#include "FakeNorvoService.h"

#include "OpenSslCiphers.h"
#include "core/AppSettings.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray envelopeWithData(const QByteArray &payloadText)
{
    // The payload is enciphered under the reply key and hex-encoded into "data"; ordered_json
    // keeps code, data, msg in that order.
    const QByteArray cipher = OpenSslCiphers::sm4EncryptPadded(FakeNorvoService::replyKey(), payloadText);
    nlohmann::ordered_json envelope;
    envelope["code"] = 200;
    envelope["data"] = cipher.toHex().toStdString();
    envelope["msg"] = "success";
    return QByteArray::fromStdString(envelope.dump());
}

} // namespace

QString ReceivedRequest::endpoint() const
{
    QString path = QString::fromUtf8(target);
    // "/norvo/login2?x=1" becomes "/norvo/login2" and then "login2"; a target without the prefix
    // is returned whole.
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    const QString prefix = QStringLiteral("/norvo/");
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

FakeReply FakeReply::ok(const nlohmann::json &payload)
{
    return raw(200, envelopeWithData(QByteArray::fromStdString(payload.dump())));
}

FakeReply FakeReply::okPayloadBytes(const QByteArray &payloadText)
{
    return raw(200, envelopeWithData(payloadText));
}

FakeReply FakeReply::refusal(int code, const std::optional<QString> &msg)
{
    nlohmann::ordered_json envelope;
    envelope["code"] = code;
    envelope["data"] = nullptr;
    envelope["msg"] = msg ? nlohmann::ordered_json(msg->toStdString()) : nlohmann::ordered_json(nullptr);
    // A refusal still travels with HTTP 200; only the envelope's code and message differ, and a
    // missing message is written as JSON null.
    return raw(200, QByteArray::fromStdString(envelope.dump()));
}

FakeReply FakeReply::raw(int status, const QByteArray &body)
{
    FakeReply reply;
    reply.status = status;
    reply.reason = status == 200 ? QByteArray("OK") : QByteArray("Status");
    reply.body = body;
    return reply;
}

FakeNorvoService::FakeNorvoService(QObject *parent) : QObject(parent)
{
    m_http.setHandler([this](QTcpSocket *socket, const LocalHttpServer::Request &wire) { handle(socket, wire); });
}

FakeNorvoService::~FakeNorvoService() = default;

quint16 FakeNorvoService::port() const
{
    return m_http.port();
}

QString FakeNorvoService::baseUrl() const
{
    return m_http.baseUrl() + QStringLiteral("/norvo/");
}

void FakeNorvoService::setReply(const QString &endpoint, const FakeReply &reply)
{
    m_replies.insert(endpoint, reply);
}

void FakeNorvoService::setHandler(std::function<FakeReply(const ReceivedRequest &)> handler)
{
    m_handler = std::move(handler);
}

QList<ReceivedRequest> FakeNorvoService::requestsFor(const QString &endpoint) const
{
    QList<ReceivedRequest> found;
    for (const ReceivedRequest &request : m_requests) {
        if (request.endpoint() == endpoint)
            found.append(request);
    }
    return found;
}

QByteArray FakeNorvoService::requestKey()
{
    return AppSettings::requestKey();
}

QByteArray FakeNorvoService::replyKey()
{
    // The setting holds the reply key as hex text; it is decoded to raw bytes for the cipher.
    return QByteArray::fromHex(AppSettings::replyKey());
}

void FakeNorvoService::handle(QTcpSocket *socket, const LocalHttpServer::Request &wire)
{
    ReceivedRequest request;
    request.method = wire.method;
    request.target = wire.target;
    request.head = wire.head;
    request.headers = wire.headers;
    request.rawBody = wire.body;
    request.body = request.rawBody.isEmpty() ? QByteArray() : OpenSslCiphers::rc4(requestKey(), request.rawBody);
    // With exceptions off, unparsable text comes back discarded and is stored as null.
    request.json = nlohmann::ordered_json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    if (request.json.is_discarded())
        request.json = nullptr;

    // Recording and the signal happen before the reply is chosen, so a handler already finds this
    // request in requests().
    m_requests.append(request);
    emit requestReceived(request);

    FakeReply reply;
    if (m_handler)
        reply = m_handler(request);
    else if (m_replies.contains(request.endpoint()))
        reply = m_replies.value(request.endpoint());
    else
        reply = FakeReply::ok({{"respCode", "1"}});

    // Nothing is written and the socket stays open; the client ends only through its own timeout.
    if (reply.neverAnswer)
        return;
    if (reply.delay.count() > 0) {
        // The reply is copied into the timer lambda, and the guard drops the answer when the
        // client disconnected and the socket was deleted.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(reply.delay, this, [this, guarded, reply] {
            if (guarded)
                answer(guarded, reply);
        });
        return;
    }
    answer(socket, reply);
}

void FakeNorvoService::answer(QTcpSocket *socket, const FakeReply &reply)
{
    if (reply.closeWithoutAnswer) {
        socket->disconnectFromHost();
        return;
    }
    if (!reply.chunks.isEmpty()) {
        LocalHttpServer::startChunks(socket, reply.status, reply.reason, reply.headers);
        sendChunks(socket, reply.chunks, reply.chunkInterval, reply.keepOpenAfterChunks);
        return;
    }
    LocalHttpServer::answer(socket, reply.status, reply.reason, reply.headers, reply.body);
}

void FakeNorvoService::sendChunks(QTcpSocket *socket, QList<QByteArray> chunks, std::chrono::milliseconds interval,
                                  bool keepOpen)
{
    if (chunks.isEmpty()) {
        if (!keepOpen)
            LocalHttpServer::endChunks(socket);
        return;
    }
    LocalHttpServer::sendChunk(socket, chunks.takeFirst());
    QPointer<QTcpSocket> guarded(socket);
    // The remaining list is passed by value, so each step owns its rest; the end follows the last
    // chunk at once, not after another interval. With three chunks 100 ms apart: chunk one now,
    // two at 100, three at 200, then the end.
    QTimer::singleShot(chunks.isEmpty() ? std::chrono::milliseconds(0) : interval, this,
                       [this, guarded, chunks, interval, keepOpen] {
                           if (guarded)
                               sendChunks(guarded, chunks, interval, keepOpen);
                       });
}
