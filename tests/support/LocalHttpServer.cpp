#include "LocalHttpServer.h"

#include <QTcpSocket>
#include <stdexcept>

namespace {

QByteArray statusLine(int status, const QByteArray &reason)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
}

QByteArray headerLines(const LocalHttpServer::Headers &headers)
{
    QByteArray lines;
    for (const auto &[name, value] : headers)
        lines += name + ": " + value + "\r\n";
    // Every answer closes its connection, so a client never reuses one for a second request.
    return lines + "Connection: close\r\n";
}

} // namespace

LocalHttpServer::LocalHttpServer(QObject *parent) : QObject(parent)
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("LocalHttpServer: cannot listen on 127.0.0.1");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Several connections may wait per signal, so all are taken; each counts even if it never
        // sends a whole request.
        while (QTcpSocket *connection = m_server.nextPendingConnection()) {
            ++m_connectionCount;
            connect(connection, &QTcpSocket::readyRead, this, [this, connection] { readFrom(connection); });
            connect(connection, &QTcpSocket::disconnected, this, [this, connection] {
                m_buffers.remove(connection);
                connection->deleteLater();
            });
        }
    });
}

LocalHttpServer::~LocalHttpServer()
{
    // Open connections go first, without their signals reaching this half-destroyed object.
    m_server.close();
    // Accepted sockets are children of m_server; cutting their signals first keeps the
    // disconnected lambda from touching m_buffers during destruction.
    const QList<QTcpSocket *> connections = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *connection : connections) {
        connection->disconnect();
        delete connection;
    }
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void LocalHttpServer::answer(QTcpSocket *connection, int status, const QByteArray &reason, const Headers &headers,
                             const QByteArray &body)
{
    connection->write(statusLine(status, reason) + headerLines(headers) + "Content-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    connection->disconnectFromHost();
}

void LocalHttpServer::startChunks(QTcpSocket *connection, int status, const QByteArray &reason,
                                  const Headers &headers)
{
    connection->write(statusLine(status, reason) + headerLines(headers) + "Transfer-Encoding: chunked\r\n\r\n");
    // Flushing sends the head now, so the client sees it before the first chunk's timer fires.
    connection->flush();
}

void LocalHttpServer::sendChunk(QTcpSocket *connection, const QByteArray &chunk)
{
    // The size is hexadecimal: a 26-byte chunk goes out as "1a", CRLF, its bytes, CRLF.
    connection->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
    connection->flush();
}

void LocalHttpServer::endChunks(QTcpSocket *connection)
{
    connection->write("0\r\n\r\n");
    connection->disconnectFromHost();
}

QByteArray LocalHttpServer::reasonPhrase(int status)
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

std::optional<QByteArray> LocalHttpServer::headerOf(const Headers &headers, const QByteArray &name)
{
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

quint16 LocalHttpServer::closedPort()
{
    QTcpServer probe;
    // The port was free a moment ago and nothing listens on it once the probe closes.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LocalHttpServer::readFrom(QTcpSocket *connection)
{
    QByteArray &buffer = m_buffers[connection];
    buffer += connection->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request request;
    // The head keeps the request line and headers with their last CRLF, without the blank line.
    request.head = buffer.left(headEnd + 2);
    // Splitting on newline and trimming each line strips the CR; lines with no colon after their
    // first character are skipped.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Without Content-Length the body is empty; with "Content-Length: 12" and 5 body bytes
    // buffered, the read waits for more.
    const qsizetype contentLength = request.header("Content-Length").value_or("0").toLongLong();
    const qsizetype bodyStart = headEnd + 4;
    if (buffer.size() - bodyStart < contentLength) { // the body is still on its way
        const bool expectsContinue =
            request.header("Expect").value_or(QByteArray()).compare("100-continue", Qt::CaseInsensitive) == 0;
        // 100 Continue goes out only while no body byte has arrived, which is what a client
        // holding back its body waits for.
        if (expectsContinue && buffer.size() == bodyStart)
            connection->write("HTTP/1.1 100 Continue\r\n\r\n");
        return;
    }
    request.body = buffer.mid(bodyStart, contentLength);
    // Only the consumed request is removed, so bytes after it stay in the buffer.
    buffer.remove(0, bodyStart + contentLength);
    if (m_handler)
        m_handler(connection, request);
}
