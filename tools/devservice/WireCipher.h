#pragma once

#include <stdexcept>
#include <string>

// The service's side of the wire ciphers, built on OpenSSL: request bodies arrive enciphered with
// RC4 (OpenSSL 3 keeps RC4 in its legacy provider), reply payloads leave as SM4-ECB ciphertext
// with PKCS#7 padding, written as lowercase hexadecimal text.
class WireCipher {
public:
    // requestKey: the RC4 key text (its bytes are the key); replyKey: 32 hexadecimal digits.
    // Throws std::runtime_error when OpenSSL cannot provide a cipher or a key is malformed.
    WireCipher(std::string requestKey, const std::string &replyKeyHex);

    // RC4 is symmetric: deciphering a request body and enciphering one are the same operation.
    std::string rc4(const std::string &bytes) const;

    // SM4-ECB with PKCS#7 padding, as lowercase hexadecimal text.
    std::string sm4EncryptHex(const std::string &plainText) const;

    static std::string toHex(const std::string &bytes);
    // Strict: throws std::invalid_argument on odd length or a non-hexadecimal character.
    static std::string fromHex(const std::string &hex);

private:
    std::string requestKey_;
    std::string replyKey_; // 16 raw bytes
};
