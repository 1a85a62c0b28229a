#include "WireCipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>

namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct CipherFree {
    void operator()(EVP_CIPHER *cipher) const { EVP_CIPHER_free(cipher); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using FetchedCipher = std::unique_ptr<EVP_CIPHER, CipherFree>;

// RC4 lives in OpenSSL 3's legacy provider; loading it (once, process-wide) hides the default
// provider unless that is loaded explicitly as well.
void loadProviders()
{
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        loaded = OSSL_PROVIDER_load(nullptr, "legacy") != nullptr
            && OSSL_PROVIDER_load(nullptr, "default") != nullptr;
    });
    if (!loaded)
        throw std::runtime_error("OpenSSL's legacy provider (RC4) is not available");
}

std::string runCipher(const EVP_CIPHER *cipher, const std::string &key, const std::string &input,
                      bool encrypt, bool setKeyLength)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        throw std::runtime_error("out of memory");
    const int enc = encrypt ? 1 : 0;
    if (EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, enc, nullptr) != 1)
        throw std::runtime_error("cipher initialisation failed");
    if (setKeyLength && EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) != 1)
        throw std::runtime_error("cipher key length refused");
    if (EVP_CipherInit_ex2(ctx.get(), nullptr, reinterpret_cast<const unsigned char *>(key.data()),
                           nullptr, enc, nullptr)
        != 1)
        throw std::runtime_error("cipher key set-up failed");

    std::string out(input.size() + 32, '\0');
    int written = 0;
    int finalWritten = 0;
    auto *outBytes = reinterpret_cast<unsigned char *>(out.data());
    if (!input.empty()
        && EVP_CipherUpdate(ctx.get(), outBytes, &written,
                            reinterpret_cast<const unsigned char *>(input.data()),
                            static_cast<int>(input.size()))
            != 1)
        throw std::runtime_error("cipher update failed");
    if (EVP_CipherFinal_ex(ctx.get(), outBytes + written, &finalWritten) != 1)
        throw std::runtime_error("cipher finalisation failed");
    out.resize(static_cast<size_t>(written + finalWritten));
    return out;
}

} // namespace

WireCipher::WireCipher(std::string requestKey, const std::string &replyKeyHex)
    : requestKey_(std::move(requestKey))
    , replyKey_(fromHex(replyKeyHex))
{
    if (requestKey_.empty())
        throw std::runtime_error("the request key is empty");
    if (replyKey_.size() != 16)
        throw std::runtime_error("the reply key must be 16 bytes");
    loadProviders();
    // Fail at start-up, not at the first request, when a cipher is missing.
    (void)rc4("probe");
    (void)sm4EncryptHex("probe");
}

std::string WireCipher::rc4(const std::string &bytes) const
{
    FetchedCipher cipher(EVP_CIPHER_fetch(nullptr, "RC4", nullptr));
    if (!cipher)
        throw std::runtime_error("OpenSSL does not provide RC4");
    return runCipher(cipher.get(), requestKey_, bytes, false, true);
}

std::string WireCipher::sm4EncryptHex(const std::string &plainText) const
{
    FetchedCipher cipher(EVP_CIPHER_fetch(nullptr, "SM4-ECB", nullptr));
    if (!cipher)
        throw std::runtime_error("OpenSSL does not provide SM4-ECB");
    // Padding is on by default: PKCS#7, one to sixteen bytes.
    return toHex(runCipher(cipher.get(), replyKey_, plainText, true, false));
}

std::string WireCipher::toHex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 0x0f]);
    }
    return hex;
}

std::string WireCipher::fromHex(const std::string &hex)
{
    if (hex.size() % 2 != 0)
        throw std::invalid_argument("hexadecimal text of odd length");
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::invalid_argument("not a hexadecimal digit");
    };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1])));
    return bytes;
}
