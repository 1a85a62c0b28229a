#pragma once

#include <QByteArray>

// The service's side of the wire ciphers, done with OpenSSL's libcrypto so that tests check our
// own ciphers against an independent implementation. All functions throw std::runtime_error when
// OpenSSL fails.
namespace OpenSslCiphers {

// RC4 (from OpenSSL 3's legacy provider) of `data` with `key`, from the first keystream byte.
QByteArray rc4(const QByteArray &key, const QByteArray &data);

// SM4-ECB encryption with PKCS#7 padding, as the service enciphers its payloads.
QByteArray sm4EncryptPadded(const QByteArray &key, const QByteArray &plaintext);
// SM4-ECB encryption of whole blocks without padding (`plaintext` length a multiple of 16).
QByteArray sm4EncryptRaw(const QByteArray &key, const QByteArray &plaintext);
// SM4-ECB decryption of whole blocks without unpadding.
QByteArray sm4DecryptRaw(const QByteArray &key, const QByteArray &ciphertext);

} // namespace OpenSslCiphers
