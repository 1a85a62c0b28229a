/*
 * Talks HTTP/1.1 to a service on the local host over a plain TCP socket for tests. An Exchange
 * writes its request as soon as it is built, and finish reads until the peer closes or time runs
 * out, then splits status, headers and body and undoes chunked transfer encoding, keeping each
 * chunk. call chains the steps: the arguments are dumped as JSON, enciphered with RC4 under a
 * build-time key and POSTed with fixed service headers. readServiceReply then reads the JSON
 * envelope and, for code 200, decrypts a hex data field with SM4 in ECB mode and parses it as
 * JSON. Input that does not parse leaves the reply's fields at their defaults.
 */
#include "WireClient.h"

#include "BuildSettings.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpSocket>

#include <openssl/evp.h>

namespace WireClient {

// Builds the RC4 state from the key, cycling through its bytes, then XORs each input byte with the
// keystream, so the same call both enciphers and deciphers.
QByteArray rc4(const QByteArray &bytes)
{
    const QByteArray key(BuildSettings::requestKey);
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) % 256;
        std::swap(s[i], s[j]);
    }
    QByteArray out = bytes;
    for (int n = 0, i = 0, j = 0; n < out.size(); ++n) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        out[n] = static_cast<char>(out[n] ^ s[(s[i] + s[j]) % 256]);
    }
    return out;
}

bool sm4DecryptHex(const QByteArray &hex, QByteArray *plainText)
{
    // Accepts only an even number of hex digits, so fromHex never drops a stray half byte.
    static const QRegularExpression hexOnly(QStringLiteral("^([0-9a-fA-F]{2})*$"));
    if (!hexOnly.match(QString::fromLatin1(hex)).hasMatch())
        return false;
    const QByteArray cipherText = QByteArray::fromHex(hex);
    const QByteArray key = QByteArray::fromHex(BuildSettings::replyKey);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // 16 extra bytes leave room for the final block; after Final strips the padding, the buffer is
    // cut to written + last.
    QByteArray out(cipherText.size() + 16, '\0');
    int written = 0;
    int last = 0;
    auto *outBytes = reinterpret_cast<unsigned char *>(out.data());
    const bool ok = EVP_DecryptInit_ex(ctx, EVP_sm4_ecb(), nullptr,
                                       reinterpret_cast<const unsigned char *>(key.constData()),
                                       nullptr)
            == 1
        && EVP_DecryptUpdate(ctx, outBytes, &written,
                             reinterpret_cast<const unsigned char *>(cipherText.constData()),
                             int(cipherText.size()))
            == 1
        && EVP_DecryptFinal_ex(ctx, outBytes + written, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return false;
    out.resize(written + last);
    *plainText = out;
    return true;
}

Exchange::Exchange(int port, const QByteArray &method, const QByteArray &path,
                   const Headers &headers, const QByteArray &body)
    : socket_(std::make_unique<QTcpSocket>())
{
    // Waits up to 5 seconds; without a connection nothing is written, and finish returns a reply
    // with complete still false.
    socket_->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    // "Connection: close" makes the server close the socket, which is what ends the read loop in
    // finish.
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const auto &[name, value] : headers)
        request += name + ": " + value + "\r\n";
    // Only POST gets a Content-Length; the body is appended for any method.
    if (method == "POST")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    if (socket_->waitForConnected(5000))
        socket_->write(request);
}

Exchange::~Exchange() = default;

HttpReply Exchange::finish(int timeoutMs)
{
    HttpReply reply;
    QByteArray raw;
    const QDeadlineTimer deadline(timeoutMs);
    // Reads until the peer closes or the deadline passes, which is how the whole reply is known to
    // have arrived.
    while (socket_->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket_->waitForBytesWritten(100);
        if (socket_->waitForReadyRead(100) || socket_->bytesAvailable())
            raw += socket_->readAll();
    }
    // Bytes that arrived just before the disconnect are still buffered and are collected here.
    raw += socket_->readAll();

    const int headerEnd = raw.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return reply;
    reply.headers = raw.left(headerEnd);
    const QList<QByteArray> statusLine = reply.headers.left(reply.headers.indexOf("\r\n")).split(' ');
    // "HTTP/1.1 200 OK" splits into three parts and gives 200; a status line with no space gives
    // 0.
    reply.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    reply.chunked = reply.headers.toLower().contains("transfer-encoding: chunked");
    QByteArray rest = raw.mid(headerEnd + 4);
    // Without chunking the body is everything after the headers, marked complete without checking
    // any Content-Length.
    if (!reply.chunked) {
        reply.body = rest;
        reply.complete = true;
        return reply;
    }
    for (;;) {
        const int lineEnd = rest.indexOf("\r\n");
        if (lineEnd < 0)
            return reply;
        bool ok = false;
        // The size line is hex, "1a" giving 26; a line that is not plain hex ends parsing with
        // complete false.
        const int size = rest.left(lineEnd).toInt(&ok, 16);
        if (!ok)
            return reply;
        // A zero-size chunk ends the body; any trailer after it is ignored.
        if (size == 0) {
            reply.complete = true;
            return reply;
        }
        // A chunk needs its size line, a CRLF, its data and a CRLF: "3\r\nabc\r\n" has lineEnd 1
        // and needs 1 + 2 + 3 + 2 = 8 bytes.
        if (rest.size() < lineEnd + 2 + size + 2)
            return reply;
        const QByteArray chunk = rest.mid(lineEnd + 2, size);
        reply.chunks.append(chunk);
        reply.body += chunk;
        rest = rest.mid(lineEnd + 2 + size + 2);
    }
}

HttpReply exchange(int port, const QByteArray &method, const QByteArray &path,
                   const Headers &headers, const QByteArray &body)
{
    // The Exchange is a temporary and finish runs with its default timeout, so this call blocks
    // until the reply is read.
    return Exchange(port, method, path, headers, body).finish();
}

QByteArray encipheredBody(const nlohmann::ordered_json &args)
{
    return rc4(QByteArray::fromStdString(args.dump()));
}

Headers serviceHeaders(const QString &token)
{
    return { { "Token", token.toUtf8() },         { "version", "1.4.0" },
             { "languageCode", "en" },            { "platform", "linux" },
             { "systemVersion", "test" },         { "Content-Type", "application/json" } };
}

ServiceReply readServiceReply(const HttpReply &http)
{
    ServiceReply reply;
    reply.http = http;
    // Parsed without exceptions; a body that is not JSON leaves code, msg and payload at their
    // defaults.
    const auto envelope = nlohmann::json::parse(http.body.toStdString(), nullptr, false);
    if (!envelope.is_object() || !envelope.contains("code") || !envelope["code"].is_number_integer())
        return reply;
    reply.code = envelope["code"].get<int>();
    if (envelope.contains("msg") && envelope["msg"].is_string())
        reply.msg = QString::fromStdString(envelope["msg"].get<std::string>());
    // Only a reply with code 200 and string data is decrypted; if decryption fails, payload stays
    // unset.
    if (reply.code == 200 && envelope.contains("data") && envelope["data"].is_string()) {
        QByteArray plain;
        if (sm4DecryptHex(QByteArray::fromStdString(envelope["data"].get<std::string>()), &plain))
            reply.payload = nlohmann::json::parse(plain.toStdString(), nullptr, false);
    }
    return reply;
}

ServiceReply call(int port, const QString &path, const nlohmann::ordered_json &args,
                  const QString &token)
{
    return readServiceReply(
        exchange(port, "POST", "/norvo/" + path.toUtf8(), serviceHeaders(token), encipheredBody(args)));
}

} // namespace WireClient
