// Throughput of our wire ciphers against OpenSSL's on the same input in the same run.
#include "core/AppSettings.h"
#include "network/RC4Util.h"
#include "network/SM4.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// A whole number of 16-byte blocks, so SM4-ECB needs no padding and every figure covers the same
// byte count.
constexpr qsizetype inputSize = 4 * 1024 * 1024;
constexpr int rounds = 9;

// Times one call of `run` and divides the fixed input size by it; 4,194,304 bytes in 0.01 s gives
// about 419 MB/s as printed below.
double bytesPerSecond(const std::function<void()> &run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return double(inputSize) / elapsed.count();
}

// Best of `rounds` runs of each, the two taking turns so that load from elsewhere on the machine
// falls on both alike. Returns ours / theirs, and the two throughputs in bytes per second.
struct Comparison {
    double ours = 0;
    double theirs = 0;
    double ratio() const { return ours / theirs; }
};
// Keeps the highest throughput each side reaches over the rounds, so a run slowed by other work is
// dropped rather than averaged in.
Comparison compare(const std::function<void()> &ours, const std::function<void()> &theirs)
{
    Comparison result;
    for (int i = 0; i < rounds; ++i) {
        result.ours = std::max(result.ours, bytesPerSecond(ours));
        result.theirs = std::max(result.theirs, bytesPerSecond(theirs));
    }
    return result;
}

// Sets up decryption (the 0 passed to EVP_CipherInit_ex2) in two steps: the first picks the cipher
// so the key length can be set to the key's size, the second installs the key; no IV is given.
EVP_CIPHER_CTX *openSslContext(const char *algorithm, const QByteArray &key)
{
    EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, algorithm, nullptr);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (!cipher || !ctx || EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, 0, nullptr) != 1
        || EVP_CIPHER_CTX_set_key_length(ctx, int(key.size())) != 1
        || EVP_CipherInit_ex2(ctx, nullptr, reinterpret_cast<const unsigned char *>(key.constData()), nullptr, 0,
                              nullptr)
               != 1)
        throw std::runtime_error(std::string("OpenSSL cannot set up ") + algorithm);
    // Without this, decryption would hold back the last block in EVP_CipherUpdate, and the byte
    // read into `sink` would not have been written.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // The context keeps its own reference to the cipher, so the fetched handle can be released
    // here.
    EVP_CIPHER_free(cipher);
    return ctx;
}

// Each run writes its last output byte here; a volatile write cannot be dropped, so the work
// before it stays.
volatile unsigned char sink;

} // namespace

int main()
{
    // RC4 is only in OpenSSL's legacy provider, and loading a provider by hand stops the default
    // one loading by itself, so both are loaded.
    if (!OSSL_PROVIDER_load(nullptr, "legacy") || !OSSL_PROVIDER_load(nullptr, "default")) {
        std::fprintf(stderr, "OpenSSL's legacy provider is not available\n");
        return 1;
    }
    QByteArray input(inputSize, Qt::Uninitialized);
    QRandomGenerator generator(1);
    for (char &byte : input)
        byte = char(generator.bounded(256));
    const auto *in = reinterpret_cast<const unsigned char *>(input.constData());
    QByteArray output(inputSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(output.data());

    // SM4-ECB decryption of whole blocks with the reply key.
    const QByteArray sm4Key = QByteArray::fromHex(AppSettings::replyKey());
    EVP_CIPHER_CTX *sm4 = openSslContext("SM4-ECB", sm4Key);
    // One context serves every run, as ECB carries no state from one block to the next.
    const Comparison sm4Result = compare(
        [&] {
            SM4::decryptBlocks(sm4Key, in, out, inputSize);
            sink = out[inputSize - 1];
        },
        [&] {
            int written = 0;
            EVP_CipherUpdate(sm4, out, &written, in, int(inputSize));
            sink = out[inputSize - 1];
        });
    EVP_CIPHER_CTX_free(sm4);

    // RC4 with the request key, a fresh keystream per run on both sides.
    const QByteArray rc4Key = AppSettings::requestKey();
    // Both sides pay for key setup inside the timed run: the RC4Util constructor on ours, a new
    // context on OpenSSL's.
    const Comparison rc4Result = compare(
        [&] {
            RC4Util(rc4Key).crypt(in, out, inputSize);
            sink = out[inputSize - 1];
        },
        [&] {
            EVP_CIPHER_CTX *rc4 = openSslContext("RC4", rc4Key);
            int written = 0;
            EVP_CipherUpdate(rc4, out, &written, in, int(inputSize));
            sink = out[inputSize - 1];
            EVP_CIPHER_CTX_free(rc4);
        });

    std::printf("bench sm4-decrypt-vs-openssl: %.2f (goal >= 1.0)\n", sm4Result.ratio());
    std::printf("bench rc4-vs-openssl: %.2f (goal >= 0.5)\n", rc4Result.ratio());
    std::fprintf(stderr, "sm4: ours %.0f MB/s, OpenSSL %.0f MB/s; rc4: ours %.0f MB/s, OpenSSL %.0f MB/s\n",
                 sm4Result.ours / 1e6, sm4Result.theirs / 1e6, rc4Result.ours / 1e6, rc4Result.theirs / 1e6);
    return 0;
}
