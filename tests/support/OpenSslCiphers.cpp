/*
 * Runs the service's ciphers through OpenSSL's libcrypto so tests can compare results against
 * them. Each public function passes run() an algorithm name and direction and padding flags. run()
 * loads the providers once, fetches and keys the cipher, then enciphers in one update-and-final
 * pass into a buffer with room for padding. Any OpenSSL failure becomes a std::runtime_error.
 */
#include "OpenSslCiphers.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Deleters let unique_ptr free the context and the fetched cipher on every path, including throws.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct CipherFree {
    void operator()(EVP_CIPHER *cipher) const { EVP_CIPHER_free(cipher); }
};

// RC4 lives in the legacy provider; loading it explicitly also requires loading the default one.
void loadProviders()
{
    // Loaded once for the whole process; the handles are kept so the providers stay reachable.
    static OSSL_PROVIDER *const legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER *const fallback = OSSL_PROVIDER_load(nullptr, "default");
    // Static, so loading is attempted once. A failure is remembered and makes every later call
    // throw.
    static const bool loaded = legacy != nullptr && fallback != nullptr;
    if (!loaded)
        throw std::runtime_error("OpenSSL's legacy provider (RC4) is not available");
}

QByteArray run(const char *algorithm, const QByteArray &key, const QByteArray &input, bool encrypt, bool padding)
{
    loadProviders();
    std::unique_ptr<EVP_CIPHER, CipherFree> cipher(EVP_CIPHER_fetch(nullptr, algorithm, nullptr));
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx)
        throw std::runtime_error(std::string("OpenSSL: cannot set up ") + algorithm);
    // The cipher and direction are set first, then the key length, then the key. RC4 therefore
    // uses a key of any length whole, and SM4 rejects a key that is not 16 bytes.
    if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), nullptr, nullptr, encrypt ? 1 : 0, nullptr) != 1
        || EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) != 1
        || EVP_CipherInit_ex2(ctx.get(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              nullptr, encrypt ? 1 : 0, nullptr)
               != 1)
        throw std::runtime_error(std::string("OpenSSL: cannot key ") + algorithm);
    // With padding off, the SM4 calls fail in the final step unless the input is whole 16-byte
    // blocks.
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);
    // The 32 spare bytes hold the padding block that the final step may add.
    QByteArray out(input.size() + 32, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                         reinterpret_cast<const unsigned char *>(input.constData()), static_cast<int>(input.size()))
            != 1
        || EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written, &finalWritten)
               != 1)
        throw std::runtime_error(std::string("OpenSSL: ") + algorithm + " failed");
    // Keeps only the bytes produced: 20 plaintext bytes with padding give 32.
    out.truncate(written + finalWritten);
    return out;
}

} // namespace

namespace OpenSslCiphers {

QByteArray rc4(const QByteArray &key, const QByteArray &data)
{
    // Padding is off because RC4 is a stream cipher, and encrypting a ciphertext again decrypts
    // it.
    return run("RC4", key, data, true, false);
}

QByteArray sm4EncryptPadded(const QByteArray &key, const QByteArray &plaintext)
{
    return run("SM4-ECB", key, plaintext, true, true);
}

QByteArray sm4EncryptRaw(const QByteArray &key, const QByteArray &plaintext)
{
    return run("SM4-ECB", key, plaintext, true, false);
}

QByteArray sm4DecryptRaw(const QByteArray &key, const QByteArray &ciphertext)
{
    return run("SM4-ECB", key, ciphertext, false, false);
}

} // namespace OpenSslCiphers
