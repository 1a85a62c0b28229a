#pragma once

#include <string>

// Randomness and password hashing of the service, all from OpenSSL's CSPRNG and PBKDF2.
namespace Secrets {

// A random UUID, version 4, in its usual 36-character lowercase form.
std::string uuidV4();

// A random decimal code of `digits` digits (leading zeros kept).
std::string numericCode(int digits);

struct PasswordHash {
    std::string salt; // raw bytes
    std::string hash; // raw bytes
    int iterations = 0;
};

// PBKDF2-HMAC-SHA256 with a fresh 16-byte random salt.
PasswordHash hashPassword(const std::string &password);

// Recomputes the hash with the stored salt and iterations; compares in constant time.
bool verifyPassword(const std::string &password, const PasswordHash &stored);

} // namespace Secrets
