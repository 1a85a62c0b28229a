/*
 * Implements a local HTTP/1.1 test server on an OS-chosen localhost port. Bytes from each
 * connection collect in a per-socket buffer until the head and `Content-Length` bytes of body have
 * arrived. The request is then recorded and answered in the mode currently set by `answerWith` or
 * `answerStreamed`, so the mode must be set before the client's request completes. A streamed
 * answer keeps its socket as `m_streamSocket`, and the test writes the body through it with
 * `sendPiece` and `finishStream`.
 */
#include "LocalHttpServer.h"

#include <QTcpSocket>

namespace {

// Gives status codes the server does not know a generic phrase; the number in the status line
// stays exact.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 401:
        return "Unauthorized";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

QByteArray LocalHttpServer::Request::header(const QByteArray &name) const
{
    // Names match case-insensitively and the first match in received order wins. An absent header
    // gives an empty array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

LocalHttpServer::LocalHttpServer()
{
    // Port 0 lets the OS pick a free port; `port()` reads back the one chosen.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            // `deleteLater` is used because this runs inside the socket's own signal. The buffer
            // is dropped so that a new socket reusing the address starts empty.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                if (socket == m_streamSocket)
                    m_streamClientDisconnected = true;
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

LocalHttpServer::~LocalHttpServer()
{
    // Open connections go first, without their signals reaching this half-destroyed object.
    m_server.close();
    // Accepted sockets are children of `m_server`. Disconnecting `this` first keeps their
    // disconnect handlers from touching members while the server is being destroyed.
    const QList<QTcpSocket *> sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void LocalHttpServer::answerWith(int status, const QByteArray &body)
{
    m_streamed = false;
    m_status = status;
    m_body = body;
}

void LocalHttpServer::answerStreamed(int status)
{
    m_streamed = true;
    m_status = status;
}

void LocalHttpServer::sendPiece(const QByteArray &piece)
{
    if (!m_streamSocket)
        return;
    // This uses chunked transfer coding, where the size is written in hex. For example, a 26-byte
    // piece is sent as "1a\r\n", the piece, then "\r\n".
    m_streamSocket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    m_streamSocket->flush();
}

void LocalHttpServer::finishStream()
{
    if (!m_streamSocket)
        return;
    // A zero-size chunk ends the body. The connection is then closed, as the `Connection: close`
    // header announced.
    m_streamSocket->write("0\r\n\r\n");
    m_streamSocket->disconnectFromHost();
}

quint16 LocalHttpServer::closedPort()
{
    // Binds a free port and closes it again, so nothing in this process listens there afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LocalHttpServer::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Until the blank line that ends the head has arrived, the method returns and the next
    // `readyRead` appends more bytes.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request request;
    // Lines are split on `\n`, and `trimmed` removes each line's trailing `\r`.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    qsizetype contentLength = 0;
    bool expectsContinue = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no colon or with an empty name.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
        if (name.compare("Expect", Qt::CaseInsensitive) == 0 && value.compare("100-continue", Qt::CaseInsensitive) == 0)
            expectsContinue = true;
    }
    const qsizetype bodyStart = headEnd + 4;
    // The body is incomplete. For example, a head ending at index 100 puts the body at 104, and a
    // `Content-Length` of 10 needs 114 buffered bytes. A client that sent `Expect: 100-continue`
    // gets the interim reply only while no body bytes have arrived.
    if (buffer.size() - bodyStart < contentLength) {
        if (expectsContinue && buffer.size() == bodyStart)
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        return;
    }
    request.body = buffer.mid(bodyStart, contentLength);
    // Any bytes past `Content-Length` are discarded along with the buffer.
    buffer.clear();
    // The request is appended before the signal, so a `requestReceived` handler already finds it
    // in `requests()`.
    m_requests.append(request);
    answer(socket);
    emit requestReceived();
}

void LocalHttpServer::answer(QTcpSocket *socket)
{
    const QByteArray statusLine = "HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reasonPhrase(m_status) + "\r\n";
    if (m_streamed) {
        // A streamed answer sends only the head and leaves the socket open; the body comes from
        // later `sendPiece` calls.
        m_streamSocket = socket;
        m_streamClientDisconnected = false;
        socket->write(statusLine + "Content-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n"
                      + "Connection: close\r\n\r\n");
        socket->flush();
        return;
    }
    // A direct answer writes the whole reply at once with its length, then closes the connection.
    socket->write(statusLine + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(m_body.size())
                  + "\r\nConnection: close\r\n\r\n" + m_body);
    socket->disconnectFromHost();
}
