#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

class QTcpSocket;

// The test's own side of the service protocol: a textbook RC4 for request bodies, OpenSSL's
// SM4-ECB with strict PKCS#7 unpadding for reply payloads, and a raw HTTP/1.1 client that keeps
// the chunk boundaries of a streamed reply.
namespace WireClient {

QByteArray rc4(const QByteArray &bytes);
// Deciphers a reply payload; false when it is not hexadecimal or the padding is wrong.
bool sm4DecryptHex(const QByteArray &hex, QByteArray *plainText);

struct HttpReply {
    int status = 0;          // 0: no reply at all
    QByteArray headers;      // the raw header block
    QByteArray body;         // the whole body (chunks joined)
    QList<QByteArray> chunks; // the chunks as the server framed them
    bool chunked = false;
    bool complete = false;   // the body ended properly (last chunk, or the full length)
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// One exchange that can run alongside others: begin() writes the request, finish() reads the reply.
class Exchange {
public:
    Exchange(int port, const QByteArray &method, const QByteArray &path, const Headers &headers,
             const QByteArray &body);
    ~Exchange();
    HttpReply finish(int timeoutMs = 15000);

private:
    std::unique_ptr<QTcpSocket> socket_;
};

HttpReply exchange(int port, const QByteArray &method, const QByteArray &path,
                   const Headers &headers = {}, const QByteArray &body = {});

// A service call: the reply envelope and, on code 200, the deciphered payload.
struct ServiceReply {
    HttpReply http;
    int code = 0;
    QString msg;
    nlohmann::json payload; // null unless code is 200 and the payload deciphered
};

QByteArray encipheredBody(const nlohmann::ordered_json &args);
Headers serviceHeaders(const QString &token);
ServiceReply readServiceReply(const HttpReply &http);
ServiceReply call(int port, const QString &path, const nlohmann::ordered_json &args,
                  const QString &token = {});

} // namespace WireClient
