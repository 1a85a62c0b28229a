#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for the transfer tests. It records every request and
// answers either at once (status and whole body) or streamed: the test then sends each piece of
// the body as its own chunk when it chooses, so piece boundaries are the test's, not chance.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers; // in the order received
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };

    LocalHttpServer();
    ~LocalHttpServer() override;
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const;

    void answerWith(int status, const QByteArray &body);
    void answerStreamed(int status = 200);
    // Streamed answers only: one chunk per call, then the end of the body.
    void sendPiece(const QByteArray &piece);
    void finishStream();

    const QList<Request> &requests() const { return m_requests; }
    bool hasStreamClient() const { return !m_streamSocket.isNull(); }
    bool streamClientDisconnected() const { return m_streamClientDisconnected; }

    // A port on 127.0.0.1 where nothing listens.
    static quint16 closedPort();

signals:
    void requestReceived();

private:
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    int m_status = 200;
    QByteArray m_body;
    bool m_streamed = false;
    QPointer<QTcpSocket> m_streamSocket;
    bool m_streamClientDisconnected = false;
};
