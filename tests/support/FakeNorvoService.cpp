#include "FakeNorvoService.h"

#include "OpenSslCiphers.h"
#include "core/AppSettings.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <stdexcept>

namespace {

QByteArray envelopeWithData(const QByteArray &payloadText)
{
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
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    const QString prefix = QStringLiteral("/norvo/");
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

std::optional<QByteArray> ReceivedRequest::header(const QByteArray &name) const
{
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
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

FakeNorvoService::FakeNorvoService(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("FakeNorvoService: cannot listen on 127.0.0.1");
    connect(m_server, &QTcpServer::newConnection, this, &FakeNorvoService::onNewConnection);
}

FakeNorvoService::~FakeNorvoService() = default;

quint16 FakeNorvoService::port() const
{
    return m_server->serverPort();
}

QString FakeNorvoService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/norvo/").arg(port());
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
    return QByteArray::fromHex(AppSettings::replyKey());
}

void FakeNorvoService::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connectionCount;
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeNorvoService::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    ReceivedRequest request;
    request.head = buffer.left(headerEnd + 2);
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    if (buffer.size() < headerEnd + 4 + contentLength)
        return; // the body is still on its way
    request.rawBody = buffer.mid(headerEnd + 4, contentLength);
    buffer.remove(0, headerEnd + 4 + contentLength);

    request.body = request.rawBody.isEmpty() ? QByteArray() : OpenSslCiphers::rc4(requestKey(), request.rawBody);
    request.json = nlohmann::ordered_json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    if (request.json.is_discarded())
        request.json = nullptr;

    m_requests.append(request);
    emit requestReceived(request);

    FakeReply reply;
    if (m_handler)
        reply = m_handler(request);
    else if (m_replies.contains(request.endpoint()))
        reply = m_replies.value(request.endpoint());
    else
        reply = FakeReply::ok({{"respCode", "1"}});

    if (reply.neverAnswer)
        return;
    if (reply.delay.count() > 0) {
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
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n";
    if (!reply.chunks.isEmpty()) {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        socket->write(head);
        sendChunks(socket, reply.chunks, reply.chunkInterval, reply.keepOpenAfterChunks);
        return;
    }
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    socket->write(head + reply.body);
    socket->disconnectFromHost();
}

void FakeNorvoService::sendChunks(QTcpSocket *socket, QList<QByteArray> chunks, std::chrono::milliseconds interval,
                                  bool keepOpen)
{
    if (chunks.isEmpty()) {
        if (keepOpen)
            return;
        socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const QByteArray chunk = chunks.takeFirst();
    socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
    socket->flush();
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(chunks.isEmpty() ? std::chrono::milliseconds(0) : interval, this,
                       [this, guarded, chunks, interval, keepOpen] {
                           if (guarded)
                               sendChunks(guarded, chunks, interval, keepOpen);
                       });
}
