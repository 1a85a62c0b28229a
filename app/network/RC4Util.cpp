/*
 * Builds the RC4 state from a key and XORs data with its keystream. The constructor fills the
 * 256-word permutation once. Each crypt call continues from the permutation and the two indexes
 * left by the previous call, so a buffer split across calls gives the same bytes as one call.
 * encodeBody makes a new instance per body, so each body starts at the first keystream byte.
 */
#include "RC4Util.h"

#include "core/AppSettings.h"

#include <bit>
#include <cstring>
#include <stdexcept>

RC4Util::RC4Util(const QByteArray &key) : _key(key)
{
    // An empty key is refused here because the schedule below indexes the key modulo its length,
    // which would divide by zero.
    if (_key.isEmpty())
        throw std::invalid_argument("RC4Util: the key must not be empty");
    _makeBox();
}

void RC4Util::_makeBox()
{
    for (std::uint32_t i = 0; i < 256; ++i)
        _box[i] = i;
    const auto *key = reinterpret_cast<const unsigned char *>(_key.constData());
    const std::uint32_t keyLength = static_cast<std::uint32_t>(_key.size());
    std::uint32_t j = 0;
    // Key scheduling swaps each position with one picked from the running sum of box entries and
    // key bytes, with the key repeating as needed: with a 78-byte key, i = 100 takes key byte 22.
    for (std::uint32_t i = 0; i < 256; ++i) {
        j = (j + _box[i] + key[i % keyLength]) & 0xff;
        std::swap(_box[i], _box[j]);
    }
    // Resets the generator indexes so a freshly scheduled box starts at the first keystream byte.
    m_i = 0;
    m_j = 0;
}

void RC4Util::crypt(const unsigned char *in, unsigned char *out, qsizetype length)
{
    // Working copies of the indexes, written back at the end so the next call goes on where this
    // one stopped.
    std::uint32_t i = m_i;
    std::uint32_t j = m_j;
    std::uint32_t *s = _box.data();
    // Returns 64 bits so the shifts by up to 56 below keep every byte.
    const auto nextKeyByte = [&]() -> std::uint64_t {
        i = (i + 1) & 0xff;
        const std::uint32_t si = s[i];
        j = (j + si) & 0xff;
        const std::uint32_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        return s[(si + sj) & 0xff];
    };
    qsizetype n = 0;
    // Eight keystream bytes gathered into one word, then one XOR per word.
    for (; n + 8 <= length; n += 8) {
        std::uint64_t stream = nextKeyByte();
        stream |= nextKeyByte() << 8;
        stream |= nextKeyByte() << 16;
        stream |= nextKeyByte() << 24;
        stream |= nextKeyByte() << 32;
        stream |= nextKeyByte() << 40;
        stream |= nextKeyByte() << 48;
        stream |= nextKeyByte() << 56;
        std::uint64_t word;
        std::memcpy(&word, in + n, 8);
        // The first keystream byte is packed lowest, which matches the memory order of a
        // little-endian load; a big-endian host swaps the word so that byte still meets in[n].
        if constexpr (std::endian::native == std::endian::big)
            stream = __builtin_bswap64(stream);
        word ^= stream;
        std::memcpy(out + n, &word, 8);
    }
    // The tail of fewer than eight bytes takes one keystream byte each: 13 bytes go as one word
    // plus 5 single bytes.
    for (; n < length; ++n)
        out[n] = static_cast<unsigned char>(in[n] ^ nextKeyByte());
    m_i = i;
    m_j = j;
}

QByteArray RC4Util::crypt(const QByteArray &data)
{
    QByteArray out(data.size(), Qt::Uninitialized);
    crypt(reinterpret_cast<const unsigned char *>(data.constData()),
          reinterpret_cast<unsigned char *>(out.data()), data.size());
    return out;
}

QByteArray RC4Util::encodeBody(const QByteArray &utf8JsonText)
{
    // A new instance per call, so no keystream state is shared between bodies.
    return RC4Util(AppSettings::requestKey()).crypt(utf8JsonText);
}

QByteArray RC4Util::encodeBody(const QString &jsonText)
{
    return encodeBody(jsonText.toUtf8());
}
