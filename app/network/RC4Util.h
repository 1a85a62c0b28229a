#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// RC4 (ARCFOUR, no keystream bytes dropped) over request bodies. One instance per body: every
// body starts at the first keystream byte, so the same text always gives the same bytes.
class RC4Util {
public:
    // `key`: the request key as bytes (78 bytes for the service's key; any non-empty length works).
    explicit RC4Util(const QByteArray &key);

    // XORs `data` with the next keystream bytes; the result has the same length.
    QByteArray crypt(const QByteArray &data);
    // The same, in place, for callers that hold their own buffer.
    void crypt(const unsigned char *in, unsigned char *out, qsizetype length);

    // The body encoder of every service request: the JSON text as UTF-8, enciphered with a new
    // instance over the request key of the build.
    static QByteArray encodeBody(const QString &jsonText);
    static QByteArray encodeBody(const QByteArray &utf8JsonText);

private:
    void _makeBox();

    QByteArray _key;
    // The state as 32-bit words: the byte permutation without partial-register stalls.
    std::array<std::uint32_t, 256> _box{};
    std::uint32_t m_i = 0;
    std::uint32_t m_j = 0;
};
