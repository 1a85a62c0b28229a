// A reply cut into Markdown blocks: where the cuts fall, and that a growing reply reports only its
// unfinished tail as changed.

#include "chat/ChatMessageListModel.h"
#include "chat/ChatText.h"
#include "chat/CodeHighlighter.h"
#include "chat/MarkdownBlockModel.h"

#include <QAbstractItemModelTester>
#include <QTextDocument>
#include <QtTest>

namespace {

ChatMessage message(const char *author, qint64 createdAt)
{
    ChatMessage m;
    m.author.id = QString::fromLatin1(author);
    m.createdAt = createdAt;
    m.id = QStringLiteral("m%1").arg(createdAt);
    return m;
}

QString kindMark(const MarkdownBlock &block)
{
    switch (block.kind) {
    case MarkdownBlock::Kind::code:
        return QStringLiteral("CODE[%1]:").arg(block.language);
    case MarkdownBlock::Kind::quote:
        return QStringLiteral("QUOTE:");
    case MarkdownBlock::Kind::table:
        return QStringLiteral("TABLE:");
    case MarkdownBlock::Kind::text:
        break;
    }
    return {};
}

QStringList blockTexts(const QString &text)
{
    QStringList out;
    for (const MarkdownBlock &block : MarkdownBlocks::split(text))
        out << kindMark(block) + text.mid(block.start, block.length);
    return out;
}

} // namespace

class TestChatBlocks : public QObject {
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("blocks");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("paragraphs") << "one\ntwo\n\nthree" << QStringList{"one\ntwo", "three"};
        QTest::newRow("heading alone") << "# Title\ntext" << QStringList{"# Title", "text"};
        QTest::newRow("fence with blank lines stays whole")
            << "intro\n```cpp\nint a;\n\nint b;\n```\nafter"
            << QStringList{"intro", "CODE[cpp]:```cpp\nint a;\n\nint b;\n```", "after"};
        QTest::newRow("unclosed fence runs to the end")
            << "```py\nx = 1\n\n" << QStringList{"CODE[py]:```py\nx = 1\n\n"};
        QTest::newRow("shorter fence does not close")
            << "````\n```\n````" << QStringList{"CODE[]:````\n```\n````"};
        QTest::newRow("table is one block")
            << "| a | b |\n|---|---|\n| 1 | 2 |\n\nend" << QStringList{"TABLE:| a | b |\n|---|---|\n| 1 | 2 |", "end"};
        QTest::newRow("table right under a paragraph")
            << "Intro:\n| a | b |\n| :-- | --: |\n| 1 | 2 |" << QStringList{"Intro:", "TABLE:| a | b |\n| :-- | --: |\n| 1 | 2 |"};
        QTest::newRow("pipes without a delimiter row are text") << "a | b\nc | d" << QStringList{"a | b\nc | d"};
        QTest::newRow("quote with code and a lazy line")
            << "> see:\n> ```py\n> x = 1\n> ```\nlazy\n\nafter"
            << QStringList{"QUOTE:> see:\n> ```py\n> x = 1\n> ```\nlazy", "after"};
        QTest::newRow("quote interrupts a paragraph, blank line ends it")
            << "text\n> q1\n>\n> q2\n\n> other" << QStringList{"text", "QUOTE:> q1\n>\n> q2", "QUOTE:> other"};
        QTest::newRow("quote marker inside a list item stays in the list")
            << "- item\n  > inner" << QStringList{"- item\n  > inner"};
        QTest::newRow("loose list stays one block")
            << "- a\n\n- b\n  more\n\nnext" << QStringList{"- a\n\n- b\n  more", "next"};
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, blocks);
        QCOMPARE(blockTexts(text), blocks);
    }

    void quoteBodyDropsTheMarkers()
    {
        QCOMPARE(MarkdownBlocks::quoteBody(u"> a\n>b\n>\n> ```js\n>   x\nlazy"), QString("a\nb\n\n```js\n  x\nlazy"));
    }

    void tableBecomesATableWhenItsDelimiterArrives()
    {
        MarkdownBlockModel model;
        model.setText("Intro:\n| a | b |");
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0).data(MarkdownBlockModel::KindRole).toString(), "text");
        model.setText("Intro:\n| a | b |\n|---|---|\n> q");
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(1).data(MarkdownBlockModel::KindRole).toString(), "table");
        QCOMPARE(model.index(1).data(MarkdownBlockModel::BlockTextRole).toString(), "| a | b |\n|---|---|\n> q");
        model.setText("Intro:\n| a | b |\n|---|---|\n\n> q\n> ```\n> code");
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(2).data(MarkdownBlockModel::KindRole).toString(), "quote");
        QCOMPARE(model.index(2).data(MarkdownBlockModel::BlockTextRole).toString(), "q\n```\ncode");
    }

    void growingReplyChangesOnlyItsTail()
    {
        MarkdownBlockModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setText("# Head\n\npara one");
        QCOMPARE(model.rowCount(), 2);
        model.setText("# Head\n\npara one grows");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.constLast().at(0).toModelIndex().row(), 1);
        model.setText("# Head\n\npara one grows\n\n```js\nlet x");
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(2).data(MarkdownBlockModel::IsCodeRole).toBool(), true);
        QCOMPARE(model.index(2).data(MarkdownBlockModel::BlockTextRole).toString(), "let x");
        changed.clear();
        model.setText("# Head\n\npara one grows\n\n```js\nlet x = 1;\n```\n");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.constLast().at(0).toModelIndex().row(), 2);
        QCOMPARE(model.index(2).data(MarkdownBlockModel::BlockTextRole).toString(), "let x = 1;");
        // A text that is not a continuation is cut afresh.
        model.setText("other");
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0).data(MarkdownBlockModel::BlockTextRole).toString(), "other");
        QVERIFY(inserted.count() >= 2);
    }

    void highlighterColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("keyword light") << false << "return" << QColor(0xFF9C27B0);
        QTest::newRow("keyword dark") << true << "return" << QColor(0xFF80CBC4);
        QTest::newRow("number") << false << "42" << QColor(0xFF1565C0);
        QTest::newRow("string light") << false << "\"hi\"" << QColor(0xFF43A047);
        QTest::newRow("class dark") << true << "Widget" << QColor(0xFF009688);
        QTest::newRow("constant") << false << "true" << QColor(0xFF795548);
        QTest::newRow("comment") << false << "// note" << QColor(0xFF9E9E9E);
        QTest::newRow("plain dark") << true << "x" << QColor(Qt::white);
    }
    void highlighterColours()
    {
        QFETCH(bool, dark);
        QFETCH(QString, word);
        QFETCH(QColor, colour);
        QTextDocument document(word);
        CodeSyntaxHighlighter highlighter(&document, dark);
        highlighter.rehighlight();
        const QList<QTextLayout::FormatRange> formats = document.firstBlock().layout()->formats();
        QVERIFY(!formats.isEmpty());
        QCOMPARE(formats.constLast().format.foreground().color(), colour);
    }

    void dateHeadersAndGroups()
    {
        ChatMessageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto header = [&](int row) { return model.index(row).data(ChatMessageListModel::DateHeaderRole).toBool(); };
        auto grouped = [&](int row) { return model.index(row).data(ChatMessageListModel::GroupedRole).toBool(); };
        // Newest first: 59.999 s after a message of the same author groups; 15 min + 1 ms opens a date.
        model.appendOlder({message("111", 1'000'000 + 900'001 + 59'999), message("111", 1'000'000 + 900'001)});
        QVERIFY(header(1)); // the oldest shown
        QVERIFY(!header(0));
        QVERIFY(grouped(0));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.appendOlder({message("444", 1'000'000)});
        QVERIFY(header(1)); // more than 15 minutes after the older one
        QVERIFY(!grouped(1)); // another author
        QCOMPARE(changed.count(), 1); // the former oldest was told
        model.appendOlder({message("444", 1'000'000 - 900'000)});
        QVERIFY(!header(2)); // exactly 15 minutes: no header
        QVERIFY(!grouped(2)); // same author but a minute or more apart
        model.prepend(message("111", 1'000'000 + 900'001 + 59'999 + 60'000));
        QVERIFY(!grouped(0)); // a minute exactly
    }

    void onlyEmoji_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("onlyEmoji");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one") << QString::fromUtf8("😀") << true;
        QTest::newRow("joined family") << QString::fromUtf8("👨‍👩‍👧") << true;
        QTest::newRow("with text") << QString::fromUtf8("ok 😀") << false;
    }
    void onlyEmoji()
    {
        QFETCH(QString, text);
        QFETCH(bool, onlyEmoji);
        QCOMPARE(ChatText::isOnlyEmoji(text), onlyEmoji);
    }
};

QTEST_MAIN(TestChatBlocks)
#include "tst_chat_blocks.moc"
