#include "RC4Util.h"

#include "startup/AppSettings.h"

#include <stdexcept>

RC4Util::RC4Util(const QByteArray &key) : _key(key)
{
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
    for (std::uint32_t i = 0; i < 256; ++i) {
        j = (j + _box[i] + key[i % keyLength]) & 0xff;
        std::swap(_box[i], _box[j]);
    }
    m_i = 0;
    m_j = 0;
}

void RC4Util::crypt(const unsigned char *in, unsigned char *out, qsizetype length)
{
    std::uint32_t i = m_i;
    std::uint32_t j = m_j;
    std::uint32_t *s = _box.data();
    for (qsizetype n = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        const std::uint32_t si = s[i];
        j = (j + si) & 0xff;
        const std::uint32_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        out[n] = static_cast<unsigned char>(in[n] ^ s[(si + sj) & 0xff]);
    }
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
    return RC4Util(AppSettings::requestKey()).crypt(utf8JsonText);
}

QByteArray RC4Util::encodeBody(const QString &jsonText)
{
    return encodeBody(jsonText.toUtf8());
}
