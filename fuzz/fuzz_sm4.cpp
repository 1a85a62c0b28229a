// SM4 decryption of the service's hexadecimal payload text with the service's unpadding: any text
// either deciphers to UTF-8 or is refused with SM4DecryptError. The first 16 bytes are the key.
#include "FuzzCheck.h"
#include "network/SM4.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 16)
        return 0;
    const QByteArray key(reinterpret_cast<const char *>(data), 16);
    const QByteArray rest(reinterpret_cast<const char *>(data) + 16, qsizetype(size - 16));
    // As text (Latin-1 keeps every byte one character) and as the hexadecimal form of the bytes,
    // which always passes the hexadecimal check and reaches the block cipher and the unpadding.
    for (const QString &hexText : {QString::fromLatin1(rest), QString::fromLatin1(rest.toHex())}) {
        try {
            const QString plain = SM4::decrypt(hexText, key);
            // The plaintext is written over a buffer of at least 32 bytes (the service's unpadding).
            if (plain.size() > std::max<qsizetype>(32, hexText.size() / 2))
                fuzzInvariantBroken("SM4 produced more characters than its cipher text had bytes");
        } catch (const SM4DecryptError &) {
        }
    }
    return 0;
}
