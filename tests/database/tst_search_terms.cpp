// What the search index takes from a stored record (its text), how texts become the index's
// tokens (words case folded, CJK text as overlapping pairs, everything else separating), and how
// what the user types becomes a look-up in it (terms the index cannot decide alone are checked
// against the texts).

#include "database/ChatMessage.h"
#include "database/MessageTextFunction.h"
#include "database/SearchTerms.h"
#include "database/SearchTokenScanner.h"
#include "database/SqliteConnection.h"

#include <QTest>

namespace {

// Each token as its text; a word cut to its beginning ends with "…".
QStringList tokensOf(const QString &text)
{
    // The scanner works on the UTF-8 bytes, so token.start and token.end are byte offsets into
    // utf8, not QString indices.
    const QByteArray utf8 = text.toUtf8();
    SearchTokenScanner scanner(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    QStringList tokens;
    SearchToken token;
    while (scanner.next(token)) {
        const QByteArray found = utf8.mid(token.start, token.end - token.start);
        QString shown = QString::fromUtf8(token.text.data(), qsizetype(token.text.size()));
        // Words are case folded, so their text may differ from the bytes at their place; other
        // tokens, such as CJK pairs, must equal those bytes exactly, and a mismatch is marked so
        // that it shows in the failing comparison.
        if (!token.isWord && shown != QString::fromUtf8(found))
            shown += QStringLiteral(" (at the wrong place)");
        tokens << shown + (token.isCut ? QStringLiteral("…") : QString());
    }
    return tokens;
}

} // namespace

class SearchTermsTest : public QObject {
    Q_OBJECT

private slots:
    void messageText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text"); // null: none
        QTest::newRow("plain") << QByteArray("{\"text\":\"hi\"}") << "hi";
        QTest::newRow("spaces around") << QByteArray(" { \"id\" : 1 ,\n\t\"text\" : \"a b\" } ") << "a b";
        QTest::newRow("escapes") << QByteArray("{\"text\":\"q\\\"\\\\\\/\\n\\t\\u00e9\\ud83d\\ude00\"}")
                                 << QString::fromUtf8("q\"\\/\n\t\u00e9\U0001F600");
        // A high surrogate with no low one after it becomes U+FFFD, and the letters around it
        // stay.
        QTest::newRow("lone surrogate") << QByteArray("{\"text\":\"a\\ud800b\"}") << QString::fromUtf8("a\uFFFDb");
        // The zero must stay inside the text; the byte length checked through SQL shows it is not
        // cut there.
        QTest::newRow("a zero inside") << QByteArray("{\"text\":\"a\\u0000b\"}") << QString(QStringLiteral("a") + QChar(0) + "b");
        QTest::newRow("empty") << QByteArray("{\"text\":\"\"}") << QString("");
        // Strings holding braces, brackets and escaped quotes, nested objects, arrays and numbers
        // must all be skipped before the top-level "text" is found.
        QTest::newRow("after nested values")
            << QByteArray("{\"author\":{\"id\":\"111\",\"n\":\"}{\\\"\"},\"l\":[1,[2,\"]\"]],\"ok\":true,\"n\":-1.5e3,\"text\":\"found\"}")
            << "found";
        QTest::newRow("not a string") << QByteArray("{\"text\":5}") << QString();
        QTest::newRow("null") << QByteArray("{\"text\":null}") << QString();
        QTest::newRow("no text") << QByteArray("{\"id\":\"x\"}") << QString();
        // Only a "text" key of the outer object counts.
        QTest::newRow("only nested") << QByteArray("{\"a\":{\"text\":\"inner\"}}") << QString();
        QTest::newRow("an array") << QByteArray("[\"text\",\"x\"]") << QString();
        QTest::newRow("empty object") << QByteArray("{}") << QString();
        QTest::newRow("not JSON") << QByteArray("text: hello") << QString();
        QTest::newRow("cut short") << QByteArray("{\"id\":\"x\",\"text\":\"unterminated") << QString();
        QTest::newRow("bad escape") << QByteArray("{\"text\":\"a\\qb\"}") << QString();
        QTest::newRow("nothing") << QByteArray() << QString();
    }
    void messageText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        // Filled in first so that a successful read is seen to replace the string rather than
        // append to it.
        std::string found = "left from the record before";
        const bool hasText = MessageTextFunction::readTextOf(std::string_view(json.constData(), std::size_t(json.size())), found);
        QCOMPARE(hasText, !text.isNull());
        if (hasText)
            QCOMPARE(QString::fromStdString(found), text);

        // The same through SQL, as the index takes it: the text whole, or NULL.
        SqliteConnection connection(QStringLiteral(":memory:"));
        MessageTextFunction::registerWith(connection.handle());
        // typeof tells NULL apart from an empty text, and the length of the BLOB cast counts
        // bytes, so a text cut at an inner zero would show a shorter length.
        const std::vector<SqlRow> rows = connection.query(
            QStringLiteral("SELECT message_text(?1), typeof(message_text(?1)), length(CAST(message_text(?1) AS BLOB))"),
            {SqlValue(json)});
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(std::get<QString>(rows[0][1]), text.isNull() ? QString("null") : QString("text"));
        if (!text.isNull()) {
            QCOMPARE(std::get<QString>(rows[0][0]), text);
            QCOMPARE(std::get<qint64>(rows[0][2]), qint64(text.toUtf8().size()));
        }
    }

    // A record as the program stores it gives back its text exactly.
    void storedRecordGivesItsText()
    {
        ChatMessage message;
        message.author.id = QStringLiteral("444");
        message.id = QStringLiteral("m1");
        // Quotes, a backslash, CJK, an emoji, a newline, braces, brackets and the control byte
        // 0x01 must all survive toJson and come back unchanged.
        message.text = QString::fromUtf8("Say \"hi\" \\ to 北京 😀\nand {braces} [too]\x01");
        const QByteArray json = message.toJson();
        std::string found;
        QVERIFY(MessageTextFunction::readTextOf(std::string_view(json.constData(), std::size_t(json.size())), found));
        QCOMPARE(QString::fromStdString(found), message.text);
    }

    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("words, case folded") << "Hello, World 42!" << QStringList{"hello", "world", "42"};
        // "+" separates like other punctuation, so "C++" gives only "c".
        QTest::newRow("punctuation splits") << "e-mail C++ 7:45" << QStringList{"e", "mail", "c", "7", "45"};
        QTest::newRow("accented letters") << "Größe ÉCOLE naïve" << QStringList{"größe", "école", "naïve"};
        QTest::newRow("Cyrillic") << "Привет МИР" << QStringList{"привет", "мир"};
        QTest::newRow("Chinese pairs") << "北京有什么" << QStringList{"北京", "京有", "有什", "什么"};
        // A CJK character with no CJK neighbour makes no pair and so no token.
        QTest::newRow("one Chinese character alone") << "我 很好" << QStringList{"很好"};
        QTest::newRow("CJK punctuation splits") << "你好，世界。" << QStringList{"你好", "世界"};
        // The Latin letter breaks the CJK run: "用" stands alone before it and gives nothing.
        QTest::newRow("Chinese next to Latin") << "用C语言写代码" << QStringList{"c", "语言", "言写", "写代", "代码"};
        QTest::newRow("kana and Hangul") << "ひらがな 한국어" << QStringList{"ひら", "らが", "がな", "한국", "국어"};
        QTest::newRow("emoji and symbols only separate") << "😀ok👍 % _x_" << QStringList{"ok", "x"};
        // A 100-letter word keeps its first 64 letters and is marked as cut.
        QTest::newRow("long word kept as its beginning")
            << QString("a").repeated(100) + " b" << QStringList{QString("a").repeated(64) + "…", "b"};
        QTest::newRow("nothing") << " \t\n" << QStringList{};
    }
    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tokens);
        QCOMPARE(tokensOf(text), tokens);
    }

    void strayBytesOnlySeparate()
    {
        // The literal is split so that the hex escapes do not take the letters after them, and the
        // length of 9 is given explicitly; \xff is never valid UTF-8 and \xe5\x8c is a three-byte
        // sequence missing its last byte.
        const QByteArray text("ab\xff" "cd\xe5\x8c" "ef", 9);
        SearchTokenScanner scanner(std::string_view(text.constData(), std::size_t(text.size())));
        QStringList tokens;
        SearchToken token;
        while (scanner.next(token))
            tokens << QString::fromUtf8(token.text.data(), qsizetype(token.text.size()));
        QCOMPARE(tokens, (QStringList{"ab", "cd", "ef"}));
    }

    void lookUp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QStringList>("checked");
        // Each word becomes a quoted prefix query, lowercased.
        QTest::newRow("words by prefix") << "Sour dough" << "\"sour\"* \"dough\"*" << QStringList{};
        QTest::newRow("two Chinese characters") << "北京" << "\"北京\"" << QStringList{};
        // Pairs are matched exactly, with no "*", and may occur anywhere in a text, so the whole
        // term is also checked as a LIKE pattern.
        QTest::newRow("longer Chinese: pairs, then the whole")
            << "长城和故宫" << "\"长城\" \"城和\" \"和故\" \"故宫\"" << QStringList{"%长城和故宫%"};
        // One CJK character gives no token, so the expression is empty and only the texts are
        // checked.
        QTest::newRow("one Chinese character: texts only") << "欢" << "" << QStringList{"%欢%"};
        QTest::newRow("several tokens in one term") << "e-mail" << "\"e\"* \"mail\"*" << QStringList{"%e-mail%"};
        // Quotes and NEAR( ) stay plain text: the tokens are quoted and lowercased in the
        // expression, while the patterns keep the typed case.
        QTest::newRow("syntax is text") << "\"hi\" NEAR(x*)" << "\"hi\"* \"near\"* \"x\"*"
                                        << QStringList{"%\"hi\"%", "%NEAR(x*)%"};
        QTest::newRow("LIKE wildcards escaped") << "100% a_b \\" << "\"100\"* \"a\"* \"b\"*"
                                                << QStringList{"%100\\%%", "%a\\_b%", "%\\\\%"};
        // Each token appears once in the expression; "ok!" is checked because of its punctuation,
        // while the bare words "ok" and "OK" add no pattern.
        QTest::newRow("repeated tokens once") << "ok ok! OK" << "\"ok\"*" << QStringList{"%ok!%"};
        QTest::newRow("a long word is checked whole")
            << QString("x").repeated(80) << "\"" + QString("x").repeated(64) + "\"*"
            << QStringList{"%" + QString("x").repeated(80) + "%"};
        // Only the first eight tokens go into the expression; the whole term is still checked.
        QTest::newRow("many tokens: the first ones")
            << "a-b-c-d-e-f-g-h-i-j" << "\"a\"* \"b\"* \"c\"* \"d\"* \"e\"* \"f\"* \"g\"* \"h\"*" << QStringList{"%a-b-c-d-e-f-g-h-i-j%"};
    }
    void lookUp()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expression);
        QFETCH(QStringList, checked);
        const SearchTerms terms(typed);
        QCOMPARE(terms.matchExpression(), expression);
        QCOMPARE(terms.checkedTermPatterns(), checked);
    }
};

QTEST_GUILESS_MAIN(SearchTermsTest)
#include "tst_search_terms.moc"
