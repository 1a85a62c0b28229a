#pragma once

#include "LocalHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class QTcpSocket;

// A request as the fake service received it.
struct ReceivedRequest {
    QByteArray method;
    QByteArray target; // as on the request line, e.g. "/norvo/login2"
    QByteArray head;   // the request line and header lines exactly as received, up to the blank line
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
    QByteArray rawBody;  // the bytes on the wire
    QByteArray body;     // rawBody deciphered with RC4 (OpenSSL) under the request key
    nlohmann::ordered_json json; // `body` parsed, member order kept; null when it is not JSON

    // The endpoint name: the target without the "/norvo/" prefix ("login2", "appConfig").
    QString endpoint() const;
    // A header's value by case-insensitive name; none when it was not sent.
    std::optional<QByteArray> header(const QByteArray &name) const { return LocalHttpServer::headerOf(headers, name); }
};

// What the fake service answers to one request.
struct FakeReply {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
    QByteArray body;
    // Wait this long after the request before answering.
    std::chrono::milliseconds delay{0};
    // Keep the connection open and never answer.
    bool neverAnswer = false;
    // Close the connection without answering.
    bool closeWithoutAnswer = false;
    // When not empty, the body is sent with chunked transfer encoding, one HTTP chunk per element,
    // `chunkInterval` apart (the first one right after the headers); `body` is then ignored.
    QList<QByteArray> chunks;
    std::chrono::milliseconds chunkInterval{0};
    // With chunks: after the last one the body does not end and the connection stays open.
    bool keepOpenAfterChunks = false;

    // A success envelope: code 200 with `payload` enciphered as the service does (SM4-ECB with
    // PKCS#7 padding, lowercase hexadecimal).
    static FakeReply ok(const nlohmann::json &payload);
    // A success envelope whose payload text is given as raw bytes (for broken payloads).
    static FakeReply okPayloadBytes(const QByteArray &payloadText);
    // An envelope with another code and an optional message ("msg" is null when none).
    static FakeReply refusal(int code, const std::optional<QString> &msg);
    // Any status and body, exactly as given.
    static FakeReply raw(int status, const QByteArray &body);
};

// A Norvo service fake on 127.0.0.1 for tests, over a LocalHttpServer. It deciphers request bodies and enciphers reply payloads with OpenSSL, records every
// request, and answers from per-endpoint replies or a handler. Unknown endpoints get
// ok({"respCode":"1"}).
class FakeNorvoService : public QObject {
    Q_OBJECT
public:
    explicit FakeNorvoService(QObject *parent = nullptr);
    ~FakeNorvoService() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>/norvo/", the base address the app should use.
    QString baseUrl() const;

    // The reply to every request for `endpoint` ("getUserInfo", without the prefix).
    void setReply(const QString &endpoint, const FakeReply &reply);
    // A handler that decides every reply; it takes precedence over setReply.
    void setHandler(std::function<FakeReply(const ReceivedRequest &)> handler);

    const QList<ReceivedRequest> &requests() const { return m_requests; }
    // The requests for one endpoint, oldest first.
    QList<ReceivedRequest> requestsFor(const QString &endpoint) const;
    void clearRequests() { m_requests.clear(); }
    // Connections accepted so far (also those that never sent a whole request).
    int connectionCount() const { return m_http.connectionCount(); }

    // The keys the fake shares with the app (the build's keys).
    static QByteArray requestKey();
    static QByteArray replyKey(); // 16 bytes

signals:
    void requestReceived(const ReceivedRequest &request);

private:
    void handle(QTcpSocket *socket, const LocalHttpServer::Request &wire);
    void answer(QTcpSocket *socket, const FakeReply &reply);
    void sendChunks(QTcpSocket *socket, QList<QByteArray> chunks, std::chrono::milliseconds interval, bool keepOpen);

    LocalHttpServer m_http;
    QHash<QString, FakeReply> m_replies;
    std::function<FakeReply(const ReceivedRequest &)> m_handler;
    QList<ReceivedRequest> m_requests;
};
