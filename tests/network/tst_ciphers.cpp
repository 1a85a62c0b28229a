/*
 * Checks the project's SM4 and RC4 code against OpenSSL-backed helpers in OpenSslCiphers, which
 * serve as the reference. SM4::decryptBlocks is compared block by block. SM4::decrypt is fed hex
 * text of data the helpers enciphered, and must return the plaintext under the service's unpadding
 * rules or throw SM4DecryptError. RC4Util must match the helper's RC4 output, carry its keystream
 * across calls and, through encodeBody, start each body afresh. Random inputs come from fixed
 * seeds, so every run sees the same bytes.
 */
#include "OpenSslCiphers.h"
#include "core/AppSettings.h"
#include "network/RC4Util.h"
#include "network/SM4.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Sixteen raw bytes decoded from hex; used for the fixed SM4 vector and, in
// sm4WithAWrongKeyFailsOrGivesNoise, as the key that does not match the reply key.
const QByteArray vectorKey = QByteArray::fromHex("0123456789abcdeffedcba9876543210");

// Decodes the hex text from AppSettings::replyKey into raw key bytes on each call, the form both
// SM4::decryptBlocks and the OpenSSL helpers take.
QByteArray replyKey()
{
    return QByteArray::fromHex(AppSettings::replyKey());
}

// Gives the same bytes for the same seed on every run, so a failing case can be reproduced;
// bounded(256) yields values 0 to 255, which are cast to char.
QByteArray randomBytes(qsizetype length, quint32 seed)
{
    QRandomGenerator generator(seed);
    // Qt::Uninitialized skips zero-filling, since the loop overwrites every byte.
    QByteArray bytes(length, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

// Gives lower-case hex text, two characters per byte, which is the input form of SM4::decrypt;
// sm4AcceptsUppercaseHex upper-cases it.
QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

class CiphersTest : public QObject {
    Q_OBJECT

private slots:
    void sm4DecryptsThePublishedVector()
    {
        const QByteArray cipher = QByteArray::fromHex("681edf34d206965e86b3e94f536e4246");
        // The output buffer is as long as the ciphertext, because decryptBlocks is told to process
        // cipher.size() bytes into it.
        QByteArray plain(16, '\0');
        SM4::decryptBlocks(vectorKey, reinterpret_cast<const unsigned char *>(cipher.constData()),
                           reinterpret_cast<unsigned char *>(plain.data()), cipher.size());
        QCOMPARE(plain.toHex(), QByteArray("0123456789abcdeffedcba9876543210"));
        // OpenSSL agrees on the same vector, so the oracle used below is the standard cipher.
        QCOMPARE(OpenSslCiphers::sm4EncryptRaw(vectorKey, plain), cipher);
    }

    // 64 random blocks (1024 bytes, seed 7) stand in for ciphertext; raw block decryption needs no
    // valid padding, so any bytes will do, and the whole run must equal OpenSSL's unpadded
    // decryption under the reply key.
    void sm4BlocksMatchOpenSsl()
    {
        const QByteArray cipher = randomBytes(16 * 64, 7);
        QByteArray plain(cipher.size(), '\0');
        SM4::decryptBlocks(replyKey(), reinterpret_cast<const unsigned char *>(cipher.constData()),
                           reinterpret_cast<unsigned char *>(plain.data()), cipher.size());
        QCOMPARE(plain, OpenSslCiphers::sm4DecryptRaw(replyKey(), cipher));
    }

    // Whatever the service enciphers with PKCS#7 padding comes back exactly, at every length
    // around the block boundaries, including multi-byte characters.
    void sm4ReturnsWhatTheServicePadded_data()
    {
        QTest::addColumn<QByteArray>("plaintext");
        QTest::newRow("{\"a\":1}") << QByteArray(R"({"a":1})");
        // With PKCS#7 a 15-byte text gains one pad byte, while 16 and 32 bytes gain a whole extra
        // block of sixteen 0x10 bytes, so the rows cover both a partly and a fully padded last
        // block.
        QTest::newRow("exactly one block") << QByteArray("0123456789abcdef");
        QTest::newRow("15 bytes") << QByteArray("0123456789abcde");
        QTest::newRow("17 bytes") << QByteArray("0123456789abcdefg");
        QTest::newRow("31 bytes") << QByteArray(31, 'x');
        QTest::newRow("32 bytes") << QByteArray(32, 'y');
        // Multi-byte UTF-8 characters make the byte count differ from the character count and
        // exercise decrypt's UTF-8 decoding.
        QTest::newRow("chinese") << QStringLiteral(R"({"msg":"你好，世界"})").toUtf8();
        // 4099 bytes are 256 whole blocks (4096) plus 3 bytes, so 13 pad bytes follow.
        QTest::newRow("long") << QByteArray(4099, 'z');
    }
    void sm4ReturnsWhatTheServicePadded()
    {
        QFETCH(QByteArray, plaintext);
        const QByteArray cipher = OpenSslCiphers::sm4EncryptPadded(replyKey(), plaintext);
        // decrypt is given only hex text here, so the test expects its one-argument form to use
        // the reply key; toUtf8 turns the returned QString back into bytes for the comparison.
        QCOMPARE(SM4::decrypt(hexOf(cipher)).toUtf8(), plaintext);
    }

    // The service's unpadding over unpadded blocks: cut at the first zero byte (not at position
    // 0), then drop as many bytes as the last byte says when that is less than what is left.
    void sm4UnpaddingRules_data()
    {
        QTest::addColumn<QByteArray>("blocks"); // plaintext blocks, enciphered without padding
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one block: the 16 buffer zeros do not show")
            << QByteArray("0123456789abcdef") << QByteArray("0123456789abcdef");
        // Sixteen bytes ending in 0x05: 5 is less than 16, so five bytes are dropped whatever they
        // are, leaving 11.
        QTest::newRow("last byte is not checked as padding")
            << QByteArray("0123456789abcde\x05") << QByteArray("0123456789a");
        // 32 bytes ending in 0x14 (20): 20 is less than 32, so 20 bytes go and 12 remain.
        QTest::newRow("pad value above 16 is honoured")
            << (QByteArray(31, 'a') + '\x14') << QByteArray(12, 'a');
        // The last byte 0x10 equals the 16 bytes present, which is not less than the length, so
        // nothing is cut.
        QTest::newRow("pad value equal to the length cuts nothing")
            << (QByteArray(15, 'a') + '\x10') << (QByteArray(15, 'a') + '\x10');
        // The first zero is at index 3, so the text is cut to "abc"; its last byte 'c' (99) is not
        // less than 3, so nothing more is dropped.
        QTest::newRow("cut at the first zero byte")
            << (QByteArray("abc") + QByteArray(1, '\0') + QByteArray(12, 'd') + QByteArray(16, 'e'))
            << QByteArray("abc");
        // The zero at index 0 is passed over; the 32 bytes end in 0x02, so two are dropped,
        // leaving the zero and 29 'q'.
        QTest::newRow("a zero byte at position 0 cuts nothing")
            << (QByteArray(1, '\0') + QByteArray(30, 'q') + '\x02')
            << (QByteArray(1, '\0') + QByteArray(29, 'q'));
    }
    void sm4UnpaddingRules()
    {
        QFETCH(QByteArray, blocks);
        QFETCH(QByteArray, expected);
        // Each row is 16 or 32 bytes, whole blocks, so raw encryption without padding applies and
        // the unpadding logic sees exactly these bytes.
        const QByteArray cipher = OpenSslCiphers::sm4EncryptRaw(replyKey(), blocks);
        QCOMPARE(SM4::decrypt(hexOf(cipher)).toUtf8(), expected);
    }

    // Five stray bytes (ten hex characters) after the whole blocks are ignored rather than
    // rejected.
    void sm4IgnoresAPartialLastBlock()
    {
        const QByteArray cipher = OpenSslCiphers::sm4EncryptPadded(replyKey(), R"({"a":1})");
        QCOMPARE(SM4::decrypt(hexOf(cipher + QByteArray::fromHex("0102030405"))), QString(R"({"a":1})"));
    }

    void sm4AcceptsUppercaseHex()
    {
        const QByteArray cipher = OpenSslCiphers::sm4EncryptPadded(replyKey(), R"({"b":2})");
        QCOMPARE(SM4::decrypt(hexOf(cipher).toUpper()), QString(R"({"b":2})"));
    }

    // Two groups: hex text that is itself malformed, and well-formed hex whose deciphered bytes
    // are not valid UTF-8.
    void sm4RejectsBadInput_data()
    {
        QTest::addColumn<QString>("hexText");
        const QString valid = hexOf(OpenSslCiphers::sm4EncryptPadded(replyKey(), R"({"a":1})"));
        QTest::newRow("odd length") << valid.left(valid.size() - 1);
        QTest::newRow("letter g") << QString(valid).replace(4, 1, QLatin1Char('g'));
        QTest::newRow("space") << QString(valid).replace(0, 1, QLatin1Char(' '));
        QTest::newRow("sign") << QString(valid).replace(0, 1, QLatin1Char('+'));
        // Characters Unicode treats as digits but which are not ASCII hex digits must be refused
        // too.
        QTest::newRow("full-width digit") << QString(valid).replace(2, 1, QChar(0xff11));
        QTest::newRow("arabic-indic digit") << QString(valid).replace(2, 1, QChar(0x0661));
        // Enciphers with valid padding, so the only fault left is the plaintext's UTF-8.
        const auto notUtf8 = [](const QByteArray &plain) {
            return hexOf(OpenSslCiphers::sm4EncryptPadded(replyKey(), plain));
        };
        // 0x80 is a continuation byte with no lead byte before it.
        QTest::newRow("stray continuation byte") << notUtf8("ab\x80" "cd");
        // E4 starts a three-byte sequence, but only one continuation byte follows.
        QTest::newRow("truncated sequence") << notUtf8("abc\xe4\xbd");
        // C0 AF is an overlong two-byte form of '/', which UTF-8 forbids.
        QTest::newRow("overlong slash") << notUtf8("a\xc0\xaf");
        // ED A0 80 encodes a UTF-16 surrogate, which is not allowed in UTF-8.
        QTest::newRow("encoded surrogate") << notUtf8("a\xed\xa0\x80z");
        // The byte 0xFF never occurs in UTF-8.
        QTest::newRow("byte ff") << notUtf8("\xff{}");
    }
    void sm4RejectsBadInput()
    {
        QFETCH(QString, hexText);
        QVERIFY_THROWS_EXCEPTION(SM4DecryptError, SM4::decrypt(hexText));
    }

    // Deciphering with another key may throw SM4DecryptError (for instance on noise that is not
    // UTF-8) or return noise; both pass, and only getting the original text back fails.
    void sm4WithAWrongKeyFailsOrGivesNoise()
    {
        const QByteArray cipher = OpenSslCiphers::sm4EncryptPadded(replyKey(), R"({"a":1})");
        try {
            QVERIFY(SM4::decrypt(hexOf(cipher), vectorKey) != QLatin1String(R"({"a":1})"));
        } catch (const SM4DecryptError &) {
        }
    }

    void rc4MatchesOpenSsl_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("request key, empty") << AppSettings::requestKey() << QByteArray();
        QTest::newRow("request key, {}") << AppSettings::requestKey() << QByteArray("{}");
        // 102400 random bytes (seed 3) run the keystream far past its start.
        QTest::newRow("request key, 100 KB") << AppSettings::requestKey() << randomBytes(100 * 1024, 3);
        QTest::newRow("short key") << QByteArray("Key") << QByteArray("Plaintext");
    }
    void rc4MatchesOpenSsl()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, data);
        // A fresh RC4Util per call, so both sides start at the first keystream byte.
        QCOMPARE(RC4Util(key).crypt(data), OpenSslCiphers::rc4(key, data));
    }

    // Fixed expected hex for a fixed key and text, checked without OpenSSL.
    void rc4PublishedVector()
    {
        QCOMPARE(RC4Util("Key").crypt("Plaintext").toHex(), QByteArray("bbf316e8d940af0ad3"));
    }

    // Pieces of 1, 500 and 499 bytes through one object must equal a single pass through a new
    // one, which holds only if crypt carries its keystream position over from call to call.
    void rc4KeystreamContinuesAcrossCalls()
    {
        const QByteArray data = randomBytes(1000, 11);
        RC4Util pieces(AppSettings::requestKey());
        QByteArray joined = pieces.crypt(data.left(1));
        joined += pieces.crypt(data.mid(1, 500));
        joined += pieces.crypt(data.mid(501));
        QCOMPARE(joined, RC4Util(AppSettings::requestKey()).crypt(data));
    }

    // encodeBody is called twice with the same text and must give the same bytes, so each call
    // starts a new keystream; the output is as long as the UTF-8 input, since RC4 adds no padding.
    void bodyEncoderStartsEveryBodyAtTheFirstKeystreamByte()
    {
        const QString json = QStringLiteral(R"({"netEmail":"a@b.c","password":"密码"})");
        const QByteArray first = RC4Util::encodeBody(json);
        const QByteArray second = RC4Util::encodeBody(json);
        QCOMPARE(first, second);
        QCOMPARE(first.size(), json.toUtf8().size());
        // RC4 is its own inverse, so enciphering the body again from the keystream start with the
        // request key gives back the JSON, which shows encodeBody uses that key.
        QCOMPARE(RC4Util(AppSettings::requestKey()).crypt(first), json.toUtf8());
        QCOMPARE(RC4Util::encodeBody(QString()), QByteArray());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; nothing here needs a GUI.
QTEST_GUILESS_MAIN(CiphersTest)
#include "tst_ciphers.moc"
