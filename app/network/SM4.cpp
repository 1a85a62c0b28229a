/*
 * Deciphers the service's hexadecimal SM4 payloads into text. decrypt turns the hex into bytes and
 * expands the 16-byte key into 32 round keys in reverse order. It then runs every whole 16-byte
 * block through the rounds, four blocks at a time where it can, strips zeros and padding in two
 * steps, and decodes the rest as strict UTF-8. The S-box and T-tables are built at compile time
 * and only read afterwards; the one other stored value is the cached reply key.
 */
#include "SM4.h"

#include "core/AppSettings.h"

#include <QStringDecoder>
#include <cstring>

namespace {

constexpr std::uint8_t sbox[256] = {
    0xd6, 0x90, 0xe9, 0xfe, 0xcc, 0xe1, 0x3d, 0xb7, 0x16, 0xb6, 0x14, 0xc2, 0x28, 0xfb, 0x2c, 0x05,
    0x2b, 0x67, 0x9a, 0x76, 0x2a, 0xbe, 0x04, 0xc3, 0xaa, 0x44, 0x13, 0x26, 0x49, 0x86, 0x06, 0x99,
    0x9c, 0x42, 0x50, 0xf4, 0x91, 0xef, 0x98, 0x7a, 0x33, 0x54, 0x0b, 0x43, 0xed, 0xcf, 0xac, 0x62,
    0xe4, 0xb3, 0x1c, 0xa9, 0xc9, 0x08, 0xe8, 0x95, 0x80, 0xdf, 0x94, 0xfa, 0x75, 0x8f, 0x3f, 0xa6,
    0x47, 0x07, 0xa7, 0xfc, 0xf3, 0x73, 0x17, 0xba, 0x83, 0x59, 0x3c, 0x19, 0xe6, 0x85, 0x4f, 0xa8,
    0x68, 0x6b, 0x81, 0xb2, 0x71, 0x64, 0xda, 0x8b, 0xf8, 0xeb, 0x0f, 0x4b, 0x70, 0x56, 0x9d, 0x35,
    0x1e, 0x24, 0x0e, 0x5e, 0x63, 0x58, 0xd1, 0xa2, 0x25, 0x22, 0x7c, 0x3b, 0x01, 0x21, 0x78, 0x87,
    0xd4, 0x00, 0x46, 0x57, 0x9f, 0xd3, 0x27, 0x52, 0x4c, 0x36, 0x02, 0xe7, 0xa0, 0xc4, 0xc8, 0x9e,
    0xea, 0xbf, 0x8a, 0xd2, 0x40, 0xc7, 0x38, 0xb5, 0xa3, 0xf7, 0xf2, 0xce, 0xf9, 0x61, 0x15, 0xa1,
    0xe0, 0xae, 0x5d, 0xa4, 0x9b, 0x34, 0x1a, 0x55, 0xad, 0x93, 0x32, 0x30, 0xf5, 0x8c, 0xb1, 0xe3,
    0x1d, 0xf6, 0xe2, 0x2e, 0x82, 0x66, 0xca, 0x60, 0xc0, 0x29, 0x23, 0xab, 0x0d, 0x53, 0x4e, 0x6f,
    0xd5, 0xdb, 0x37, 0x45, 0xde, 0xfd, 0x8e, 0x2f, 0x03, 0xff, 0x6a, 0x72, 0x6d, 0x6c, 0x5b, 0x51,
    0x8d, 0x1b, 0xaf, 0x92, 0xbb, 0xdd, 0xbc, 0x7f, 0x11, 0xd9, 0x5c, 0x41, 0x1f, 0x10, 0x5a, 0xd8,
    0x0a, 0xc1, 0x31, 0x88, 0xa5, 0xcd, 0x7b, 0xbd, 0x2d, 0x74, 0xd0, 0x12, 0xb8, 0xe5, 0xb4, 0xb0,
    0x89, 0x69, 0x97, 0x4a, 0x0c, 0x96, 0x77, 0x7e, 0x65, 0xb9, 0xf1, 0x09, 0xc5, 0x6e, 0xc6, 0x84,
    0x18, 0xf0, 0x7d, 0xec, 0x3a, 0xdc, 0x4d, 0x20, 0x79, 0xee, 0x5f, 0x3e, 0xd7, 0xcb, 0x39, 0x48,
};

constexpr std::uint32_t fk[4] = {0xa3b1bac6, 0x56aa3350, 0x677d9197, 0xb27022dc};

// Called here only with shifts from 2 to 24, so neither shift reaches 32.
constexpr std::uint32_t rotl(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// The S-box applied to each byte of a word.
constexpr std::uint32_t tau(std::uint32_t x)
{
    return (std::uint32_t(sbox[x >> 24]) << 24) | (std::uint32_t(sbox[(x >> 16) & 0xff]) << 16)
           | (std::uint32_t(sbox[(x >> 8) & 0xff]) << 8) | std::uint32_t(sbox[x & 0xff]);
}

// Linear transforms of the round function (L) and of the key schedule (L').
constexpr std::uint32_t linear(std::uint32_t b)
{
    return b ^ rotl(b, 2) ^ rotl(b, 10) ^ rotl(b, 18) ^ rotl(b, 24);
}
constexpr std::uint32_t keyLinear(std::uint32_t b)
{
    return b ^ rotl(b, 13) ^ rotl(b, 23);
}

// T-tables: the S-box and L combined per byte position, so one round is four look-ups.
struct TTables {
    std::uint32_t t[4][256];
};
constexpr TTables makeTTables()
{
    // L distributes over XOR, so L(tau(x)) equals the XOR of L applied to each substituted byte in
    // its own position; each table holds L of one S-box output placed at its byte, and roundT XORs
    // the four entries.
    TTables tables{};
    for (int b = 0; b < 256; ++b) {
        const std::uint32_t s = sbox[b];
        tables.t[0][b] = linear(s << 24);
        tables.t[1][b] = linear(s << 16);
        tables.t[2][b] = linear(s << 8);
        tables.t[3][b] = linear(s);
    }
    return tables;
}
// Evaluated at compile time, so the tables are ready before any call and never change.
constexpr TTables tTables = makeTTables();

inline std::uint32_t roundT(std::uint32_t x)
{
    return tTables.t[0][x >> 24] ^ tTables.t[1][(x >> 16) & 0xff] ^ tTables.t[2][(x >> 8) & 0xff]
           ^ tTables.t[3][x & 0xff];
}

inline std::uint32_t loadBigEndian(const unsigned char *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

inline void storeBigEndian(std::uint32_t v, unsigned char *p)
{
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// Four independent blocks at once: their rounds interleave, so the table look-ups of one block
// overlap with those of the others.
void cryptFourBlocks(const unsigned char *in, unsigned char *out, const SM4::RoundKeys &rk)
{
// b##n pastes to an, bn, cn or dn, the block's index within the group of four, so block c reads
// bytes 32 to 47.
#define NORVO_SM4_LOAD(b)                                                                                              \
    std::uint32_t b##0 = loadBigEndian(in + 16 * b##n), b##1 = loadBigEndian(in + 16 * b##n + 4),                   \
                  b##2 = loadBigEndian(in + 16 * b##n + 8), b##3 = loadBigEndian(in + 16 * b##n + 12);
    constexpr int an = 0, bn = 1, cn = 2, dn = 3;
    NORVO_SM4_LOAD(a)
    NORVO_SM4_LOAD(b)
    NORVO_SM4_LOAD(c)
    NORVO_SM4_LOAD(d)
#undef NORVO_SM4_LOAD
#define NORVO_SM4_ROUND(t, x, y, z, k)                                                                                 \
    a##t ^= roundT(a##x ^ a##y ^ a##z ^ k);                                                                          \
    b##t ^= roundT(b##x ^ b##y ^ b##z ^ k);                                                                          \
    c##t ^= roundT(c##x ^ c##y ^ c##z ^ k);                                                                          \
    d##t ^= roundT(d##x ^ d##y ^ d##z ^ k);
    for (int r = 0; r < 32; r += 4) {
        // Each round writes X(i+4) = X(i) ^ T(X(i+1) ^ X(i+2) ^ X(i+3) ^ rk[i]) over the slot of
        // X(i), so the four slots rotate roles and line up again after four rounds; all four
        // blocks use the same round key.
        NORVO_SM4_ROUND(0, 1, 2, 3, rk[r])
        NORVO_SM4_ROUND(1, 2, 3, 0, rk[r + 1])
        NORVO_SM4_ROUND(2, 3, 0, 1, rk[r + 2])
        NORVO_SM4_ROUND(3, 0, 1, 2, rk[r + 3])
    }
#undef NORVO_SM4_ROUND
// Words go out in reverse order, 3 down to 0, as the final reverse transform of the standard
// requires, the same as in _sms4Crypt.
#define NORVO_SM4_STORE(b)                                                                                             \
    storeBigEndian(b##3, out + 16 * b##n);                                                                           \
    storeBigEndian(b##2, out + 16 * b##n + 4);                                                                       \
    storeBigEndian(b##1, out + 16 * b##n + 8);                                                                       \
    storeBigEndian(b##0, out + 16 * b##n + 12);
    NORVO_SM4_STORE(a)
    NORVO_SM4_STORE(b)
    NORVO_SM4_STORE(c)
    NORVO_SM4_STORE(d)
#undef NORVO_SM4_STORE
}

// Returns -1 for anything outside 0-9, a-f and A-F, which _hexToArray turns into an error.
int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

QByteArray SM4::_hexToArray(const QString &hexText)
{
    // An odd length would leave a half byte, so it is rejected before any byte is written.
    if (hexText.size() % 2 != 0)
        throw SM4DecryptError("SM4: the hexadecimal text has an odd length");
    QByteArray bytes(hexText.size() / 2, Qt::Uninitialized);
    // QChar holds one UTF-16 unit, so the text is read as char16_t; a surrogate or any other
    // non-hex unit fails the digit check.
    const char16_t *text = reinterpret_cast<const char16_t *>(hexText.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = hexDigitValue(text[2 * i]);
        const int low = hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            throw SM4DecryptError("SM4: the text holds a character that is not a hexadecimal digit");
        // Two digits make one byte, high digit first: "3F" gives 3 << 4 | 15 = 0x3f.
        bytes[i] = static_cast<char>((high << 4) | low);
    }
    return bytes;
}

SM4::RoundKeys SM4::_sms4KeyExt(const QByteArray &key)
{
    // Only a 16-byte key is accepted, because the schedule reads exactly four big-endian words
    // from it.
    if (key.size() != 16)
        throw std::invalid_argument("SM4: the key must be 16 bytes");
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    std::uint32_t state[4];
    // The four starting words are the key words XORed with the FK constants.
    for (int i = 0; i < 4; ++i)
        state[i] = loadBigEndian(k + 4 * i) ^ fk[i];
    RoundKeys encryptionKeys{};
    for (int i = 0; i < 32; ++i) {
        // CK: byte j of constant i is (4i + j) * 7 mod 256.
        std::uint32_t ck = 0;
        // For i = 1 the bytes are 28, 35, 42 and 49, so CK is 0x1c232a31.
        for (int j = 0; j < 4; ++j)
            ck = (ck << 8) | static_cast<std::uint32_t>(((4 * i + j) * 7) & 0xff);
        // Each round key is the oldest of the four words XORed with L' of the S-box applied to the
        // other three and CK. The window then slides by one, so the new key joins the input of the
        // next round.
        const std::uint32_t next = state[0] ^ keyLinear(tau(state[1] ^ state[2] ^ state[3] ^ ck));
        encryptionKeys[i] = next;
        state[0] = state[1];
        state[1] = state[2];
        state[2] = state[3];
        state[3] = next;
    }
    // Reversed round keys turn the block function into decryption.
    RoundKeys decryptionKeys{};
    // SM4 decryption is encryption with the round keys reversed, so only this order is returned
    // and every block function here deciphers.
    for (int i = 0; i < 32; ++i)
        decryptionKeys[i] = encryptionKeys[31 - i];
    return decryptionKeys;
}

void SM4::_sms4Crypt(const unsigned char *in, unsigned char *out, const RoundKeys &rk)
{
    std::uint32_t x0 = loadBigEndian(in);
    std::uint32_t x1 = loadBigEndian(in + 4);
    std::uint32_t x2 = loadBigEndian(in + 8);
    std::uint32_t x3 = loadBigEndian(in + 12);
    // Four rounds per pass with the words rotating in place, the single-block form of the
    // interleaved rounds in cryptFourBlocks.
    for (int r = 0; r < 32; r += 4) {
        x0 ^= roundT(x1 ^ x2 ^ x3 ^ rk[r]);
        x1 ^= roundT(x2 ^ x3 ^ x0 ^ rk[r + 1]);
        x2 ^= roundT(x3 ^ x0 ^ x1 ^ rk[r + 2]);
        x3 ^= roundT(x0 ^ x1 ^ x2 ^ rk[r + 3]);
    }
    storeBigEndian(x3, out);
    storeBigEndian(x2, out + 4);
    storeBigEndian(x1, out + 8);
    storeBigEndian(x0, out + 12);
}

void SM4::cryptBlocks(const unsigned char *in, unsigned char *out, qsizetype blocks, const RoundKeys &roundKeys)
{
    qsizetype k = 0;
    // Groups of four go first, then the remainder one at a time: 10 blocks run as two groups and
    // two single blocks.
    for (; k + 4 <= blocks; k += 4)
        cryptFourBlocks(in + 16 * k, out + 16 * k, roundKeys);
    for (; k < blocks; ++k)
        _sms4Crypt(in + 16 * k, out + 16 * k, roundKeys);
}

void SM4::decryptBlocks(const QByteArray &key, const unsigned char *cipher, unsigned char *out, qsizetype length)
{
    // A partial last block is left out and its part of `out` is not written; `out` must hold at
    // least `length` rounded down to a multiple of 16.
    cryptBlocks(cipher, out, length / 16, _sms4KeyExt(key));
}

QByteArray SM4::_sm4Factory(const QByteArray &cipher, const RoundKeys &roundKeys)
{
    const qsizetype blocks = cipher.size() / 16; // a partial last block is ignored
    // The plaintext is written over a buffer of 32 zero bytes, extended as needed.
    QByteArray buffer(std::max<qsizetype>(32, blocks * 16), '\0');
    const auto *in = reinterpret_cast<const unsigned char *>(cipher.constData());
    auto *out = reinterpret_cast<unsigned char *>(buffer.data());
    cryptBlocks(in, out, blocks, roundKeys);

    // First step: cut at the first zero byte, unless that byte is the very first.
    const qsizetype firstZero = buffer.indexOf('\0');
    // Worked case: 16 cipher bytes for "hello" plus eleven 0x0b pad bytes decipher into the first
    // 16 of 32 bytes. The first zero is at 16, which leaves 16 bytes, and the last byte 11 < 16
    // then cuts them to "hello". A zero at index 0 leaves the buffer whole, zeros included.
    if (firstZero > 0)
        buffer.truncate(firstZero);
    // Second step: the last byte's value n is taken as the pad length when 1 <= n < length. The
    // pad bytes are not checked (the service pads in the PKCS#7 manner).
    const qsizetype length = buffer.size();
    // The buffer holds at least one byte here: it starts at 32 or more, and the first step cuts
    // only at an index above zero.
    const int n = static_cast<unsigned char>(buffer.at(length - 1));
    // A last byte of 0, or one not below the length, leaves the bytes as they are; an empty cipher
    // therefore comes back as 32 zero bytes.
    if (n >= 1 && n < length)
        buffer.truncate(length - n);
    return buffer;
}

QString SM4::_listToUtf8(const QByteArray &bytes)
{
    // Stateless keeps nothing for a later call, so a sequence cut off at the end counts as an
    // error; ConvertInitialBom keeps a leading byte order mark as U+FEFF instead of dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw SM4DecryptError("SM4: the deciphered bytes are not valid UTF-8");
    return text;
}

QString SM4::decrypt(const QString &hexText, const QByteArray &key)
{
    // The hex check runs first, so malformed text fails before any key is expanded; a key that is
    // not 16 bytes then throws std::invalid_argument, not SM4DecryptError.
    const QByteArray cipher = _hexToArray(hexText);
    return _listToUtf8(_sm4Factory(cipher, _sms4KeyExt(key)));
}

QString SM4::decrypt(const QString &hexText)
{
    // The reply key is parsed once, on the first call; if that throws, the static stays
    // uninitialised and the next call tries again.
    static const QByteArray key = _hexToArray(QString::fromLatin1(AppSettings::replyKey()));
    return decrypt(hexText, key);
}
