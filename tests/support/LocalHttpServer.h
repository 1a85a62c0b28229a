#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <optional>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests, driven by the test's event loop. It reads each
// request whole (head and Content-Length body, answering "Expect: 100-continue") and hands it to
// the handler with its connection; the handler answers through the functions below, at once or
// later, as a whole body or as chunks whose boundaries are the test's, not chance.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        QByteArray target; // as on the request line, e.g. "/v1/usage?date=2024-01-01"
        QByteArray head;   // the request line and header lines exactly as received, up to the blank line
        Headers headers;   // in the order received
        QByteArray body;   // the bytes on the wire
        // A header's value by case-insensitive name; none when it was not sent.
        std::optional<QByteArray> header(const QByteArray &name) const { return headerOf(headers, name); }
    };
    using Handler = std::function<void(QTcpSocket *connection, const Request &request)>;

    // Listens on a free port; throws std::runtime_error when it cannot.
    explicit LocalHttpServer(QObject *parent = nullptr);
    ~LocalHttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    // Connections accepted so far (also those that never sent a whole request).
    int connectionCount() const { return m_connectionCount; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // A whole answer, then the connection closes.
    static void answer(QTcpSocket *connection, int status, const QByteArray &reason, const Headers &headers,
                       const QByteArray &body);
    // A chunked answer: its head, then one HTTP chunk per sendChunk, then endChunks closes it.
    static void startChunks(QTcpSocket *connection, int status, const QByteArray &reason, const Headers &headers);
    static void sendChunk(QTcpSocket *connection, const QByteArray &chunk);
    static void endChunks(QTcpSocket *connection);

    static QByteArray reasonPhrase(int status);
    static std::optional<QByteArray> headerOf(const Headers &headers, const QByteArray &name);
    // A port on 127.0.0.1 where nothing listens.
    static quint16 closedPort();

private:
    void readFrom(QTcpSocket *connection);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    Handler m_handler;
    int m_connectionCount = 0;
};
