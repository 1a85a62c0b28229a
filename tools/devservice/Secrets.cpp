/*
 * Supplies the service's random identifiers, numeric codes and password hashes. All randomness
 * comes from OpenSSL's RAND_bytes through randomBytes, and all hashing comes from
 * PBKDF2-HMAC-SHA256 through pbkdf2. A stored hash keeps its own salt and iteration count, so
 * verifyPassword recomputes with the stored values rather than the current constants.
 */
#include "Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int passwordIterations = 200000;
constexpr size_t saltLength = 16;
constexpr size_t hashLength = 32;

std::string randomBytes(size_t count)
{
    std::string bytes(count, '\0');
    // A failure of the generator throws instead of returning zeroed bytes.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("the random generator failed");
    return bytes;
}

std::string pbkdf2(const std::string &password, const std::string &salt, int iterations)
{
    std::string out(hashLength, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()),
                          reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

} // namespace

namespace Secrets {

std::string uuidV4()
{
    std::string b = randomBytes(16);
    // This line and the next set the version nibble to 4 and the variant's top two bits to 10; the
    // other 122 bits stay random.
    b[6] = static_cast<char>((static_cast<unsigned char>(b[6]) & 0x0f) | 0x40);
    b[8] = static_cast<char>((static_cast<unsigned char>(b[8]) & 0x3f) | 0x80);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        const auto c = static_cast<unsigned char>(b[i]);
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 0x0f]);
    }
    return text;
}

std::string numericCode(int digits)
{
    std::string code;
    while (static_cast<int>(code.size()) < digits) {
        // Rejection sampling keeps every digit uniform.
        const auto byte = static_cast<unsigned char>(randomBytes(1)[0]);
        // 250 is the largest multiple of 10 below 256, so each digit gets 25 byte values: 137
        // gives '7', and 252 is drawn again. A count of zero or less yields an empty code.
        if (byte < 250)
            code.push_back(static_cast<char>('0' + byte % 10));
    }
    return code;
}

PasswordHash hashPassword(const std::string &password)
{
    PasswordHash result;
    result.salt = randomBytes(saltLength);
    result.iterations = passwordIterations;
    result.hash = pbkdf2(password, result.salt, result.iterations);
    return result;
}

bool verifyPassword(const std::string &password, const PasswordHash &stored)
{
    // Malformed records fail here without hashing, and the length check keeps the fixed 32-byte
    // compare within the stored hash.
    if (stored.salt.empty() || stored.hash.size() != hashLength || stored.iterations <= 0)
        return false;
    const std::string candidate = pbkdf2(password, stored.salt, stored.iterations);
    return CRYPTO_memcmp(candidate.data(), stored.hash.data(), hashLength) == 0;
}

} // namespace Secrets
