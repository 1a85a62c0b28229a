#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <stdexcept>

// Thrown by SM4::decrypt for a text that is not hexadecimal or plaintext that is not UTF-8.
class SM4DecryptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// SM4 (GB/T 32907-2016) decryption of the service's reply payloads: hexadecimal text of ECB
// ciphertext, padded by the service in the PKCS#7 manner.
class SM4 {
public:
    using RoundKeys = std::array<std::uint32_t, 32>;

    // Deciphers the hexadecimal text with the reply key of the build. Throws SM4DecryptError.
    static QString decrypt(const QString &hexText);
    // The same with an explicit 16-byte key.
    static QString decrypt(const QString &hexText, const QByteArray &key);

    // ECB decryption of every whole 16-byte block of `cipher` into `out` (same length, rounded
    // down to whole blocks), without unpadding. `key` holds 16 bytes.
    static void decryptBlocks(const QByteArray &key, const unsigned char *cipher, unsigned char *out,
                              qsizetype length);

private:
    // Strict hexadecimal: even length, digits 0-9, a-f, A-F only.
    static QByteArray _hexToArray(const QString &hexText);
    // The 32 round keys of the standard, in decryption order (reversed).
    static RoundKeys _sms4KeyExt(const QByteArray &key);
    // One 16-byte block through the 32 rounds.
    static void _sms4Crypt(const unsigned char *in, unsigned char *out, const RoundKeys &roundKeys);
    // `blocks` whole blocks, several at a time.
    static void cryptBlocks(const unsigned char *in, unsigned char *out, qsizetype blocks, const RoundKeys &roundKeys);
    // All whole blocks, assembled over a 32-zero-byte buffer, then the service's two unpadding steps.
    static QByteArray _sm4Factory(const QByteArray &cipher, const RoundKeys &roundKeys);
    // Strict UTF-8: malformed sequences fail.
    static QString _listToUtf8(const QByteArray &bytes);
};
