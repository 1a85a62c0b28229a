// A reply cut into Markdown blocks: where the cuts fall, and that a growing reply reports only its
// unfinished tail as changed.

#include "chat/ChatMessageListModel.h"
#include "chat/ChatText.h"
#include "chat/CodeHighlighter.h"
#include "chat/MarkdownBlockModel.h"
#include "chat/MarkdownDocument.h"

#include <QAbstractItemModelTester>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextTable>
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

// A long reply of every kind of block: a long code fence, a paragraph that is one long line, a
// list, a long quote with lazy lines, a long table and an unclosed fence.
QString mixedLongReply()
{
    QString text = QStringLiteral("# Reply\n\nIntro text.\n\n```py\n");
    for (int i = 0; i < 900; ++i)
        text += QStringLiteral("print(%1)  # a line of code\n").arg(i);
    text += QStringLiteral("```\n\n");
    while (text.size() < 60000)
        text += QStringLiteral("A sentence in one very long line without a line end. ");
    text += QStringLiteral("\n\n- a\n- b\n\n");
    // Short paragraphs and lists that run together into rows, with code between them.
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("Paragraph %1 with **bold**.\n\n- point\n- point\n\n").arg(i)
            + (i % 40 == 0 ? QStringLiteral("```\ncode %1\n```\n\n").arg(i) : QString());
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("> quoted line %1\n").arg(i) + (i % 50 == 0 ? QStringLiteral("a lazy line\n") : QString());
    text += QStringLiteral("\nIntro:\n| n | square |\n|---|---|\n");
    for (int i = 0; i < 600; ++i)
        text += QStringLiteral("| %1 | %2 |\n").arg(i).arg(i * i);
    text += QStringLiteral("\n~~~\nplain\n");
    return text;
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

// The rows of a text cut whole, at once.
std::vector<MarkdownBlock> rowsOfWhole(const QString &text)
{
    std::vector<MarkdownBlock> rows;
    MarkdownBlocks::appendRows(rows, MarkdownBlocks::split(text));
    return rows;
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

    // No block is longer than a block may be: long paragraphs, code fences, quotes, tables and
    // lines are cut into pieces of the same kind, and the pieces together hold the whole text
    // (code: every line of the fence body).
    void longBlocksAreCutIntoPieces_data()
    {
        using Kind = MarkdownBlock::Kind;
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        const qsizetype max = MarkdownBlocks::maxBlockLength;
        QString paragraph;
        for (int i = 0; paragraph.size() < 3 * max; ++i)
            paragraph += QStringLiteral("line %1 of a long paragraph\n").arg(i);
        QTest::newRow("paragraph of many lines") << paragraph.trimmed() << int(Kind::text);
        QString words;
        while (words.size() < 3 * max)
            words += QStringLiteral("word ");
        QTest::newRow("one line of words") << words << int(Kind::text);
        QTest::newRow("one line without a space") << QString(3 * max + 7, QLatin1Char('x')) << int(Kind::text);
        QString code = QStringLiteral("```cpp\n");
        for (int i = 0; code.size() < 3 * max; ++i)
            code += QStringLiteral("int value%1 = %1;\n").arg(i);
        QTest::newRow("closed code fence") << code + QStringLiteral("```") << int(Kind::code);
        QTest::newRow("open code fence") << code << int(Kind::code);
        QString quote;
        for (int i = 0; quote.size() < 3 * max; ++i)
            quote += QStringLiteral("> line %1 of a long quote\n").arg(i);
        QTest::newRow("quote of many lines") << quote.trimmed() << int(Kind::quote);
        QTest::newRow("quote of one long line") << QStringLiteral("> ") + words << int(Kind::quote);
        QString table = QStringLiteral("| n | square |\n|---|---|\n");
        for (int i = 0; table.size() < 3 * max; ++i)
            table += QStringLiteral("| %1 | %2 |\n").arg(i).arg(i * i);
        QTest::newRow("table of many rows") << table.trimmed() << int(Kind::table);
    }
    void longBlocksAreCutIntoPieces()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        const bool isCode = MarkdownBlock::Kind(kind) == MarkdownBlock::Kind::code;
        const bool piecesGoOn = MarkdownBlock::Kind(kind) != MarkdownBlock::Kind::text;
        const std::vector<MarkdownBlock> blocks = MarkdownBlocks::split(text);
        QVERIFY(blocks.size() >= 3);
        QString joined;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const MarkdownBlock &block = blocks[i];
            // A code piece may go past the length by its closing fence line.
            QVERIFY2(block.length <= MarkdownBlocks::maxBlockLength + (isCode ? 16 : 0),
                     qPrintable(QString::number(block.length)));
            QCOMPARE(int(block.kind), kind);
            QCOMPARE(block.opensBlock, !piecesGoOn || i == 0);
            const QStringView view = QStringView(text).mid(block.start, block.length);
            joined += isCode ? MarkdownBlocks::codeBody(view, block.opensBlock) + QLatin1Char('\n') : view.toString();
            if (isCode)
                QCOMPARE(block.language, QString("cpp"));
        }
        if (isCode) {
            QString body = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
            if (body.endsWith(QLatin1String("```")))
                body.chop(3);
            QCOMPARE(joined.trimmed(), body.trimmed());
        } else {
            QString spaced = joined;
            QCOMPARE(spaced.remove(QLatin1Char('\n')), QString(text).remove(QLatin1Char('\n')));
        }
    }

    // However the text arrives, the model ends with exactly the blocks of the whole text, cut at
    // once: kept blocks never go stale, and the cutting goes on inside a long fence.
    void growingTextGivesTheBlocksOfTheWholeText_data()
    {
        QTest::addColumn<int>("step");
        for (int step : {7, 61, 500, 3000, 9000})
            QTest::newRow(qPrintable(QStringLiteral("%1 characters a time").arg(step))) << step;
    }
    void growingTextGivesTheBlocksOfTheWholeText()
    {
        QFETCH(int, step);
        const QString text = mixedLongReply();
        MarkdownBlockModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (qsizetype end = std::min<qsizetype>(step, text.size()); ; end = std::min<qsizetype>(end + step, text.size())) {
            model.setText(text.left(end));
            if (end == text.size())
                break;
        }
        QTRY_VERIFY(model.isComplete());
        QCOMPARE(model.rows(), rowsOfWhole(text));
        MarkdownBlockModel whole;
        whole.setText(text);
        QTRY_VERIFY(whole.isComplete());
        QCOMPARE(model.rows(), whole.rows());
    }

    // A reply read in place as it arrives (appended to, the model told at refreshes of any size,
    // cut inside a surrogate pair or a fence alike) ends with the blocks and rows of the whole
    // text. When it is finished, or goes away unfinished, the model keeps showing its text as it
    // is: a share of it, no row cut or reported again, and the finished message's text (the same)
    // changes nothing.
    void aGrowingTextReadInPlaceGivesTheRowsOfTheWholeText_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("finished"); // else the growing text goes away
        for (int step : {7, 61, 500, 3000, 9000, 70000})
            QTest::newRow(qPrintable(QStringLiteral("%1 characters a time").arg(step))) << step << true;
        QTest::newRow("gone unfinished") << 500 << false;
    }
    void aGrowingTextReadInPlaceGivesTheRowsOfTheWholeText()
    {
        QFETCH(int, step);
        QFETCH(bool, finished);
        const QString text = QStringLiteral("Smile \U0001F600 first.\n\n") + mixedLongReply();
        auto growing = std::make_unique<GrowingText>();
        MarkdownBlockModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setGrowingText(growing.get());
        for (qsizetype at = 0; at < text.size(); at += step) {
            growing->append(QStringView(text).mid(at, step));
            if (at % (3 * step) == 0) // some fragments arrive between two refreshes
                growing->publish();
        }
        growing->publish();
        QTRY_VERIFY(model.isComplete());
        QCOMPARE(model.rows(), rowsOfWhole(text));
        MarkdownBlockModel whole;
        whole.setText(text);
        QTRY_VERIFY(whole.isComplete());
        QCOMPARE(model.rows(), whole.rows());

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        if (finished) {
            growing->finish();
            QVERIFY(model.text().constData() == growing->view().data()); // shared, not copied
            model.setText(growing->finishedText()); // the finished message's text
        } else {
            growing.reset();
        }
        QCOMPARE(model.growingText(), nullptr);
        QCOMPARE(model.text(), text);
        QVERIFY(model.isComplete());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(removed.count(), 0);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.index(row).data(MarkdownBlockModel::BlockTextRole), whole.index(row).data(MarkdownBlockModel::BlockTextRole));
    }

    // A long text becomes rows a frame's worth at a time: each step adds at most one frame's
    // budget of rows and text (or a single row), until every row is shown.
    void aLongTextBecomesRowsAFrameAtATime()
    {
        QString text;
        for (int i = 0; text.size() < 10 * MarkdownBlockModel::newTextPerFrame; ++i)
            text += QStringLiteral("Paragraph %1 with some words in it.\n\n").arg(i);
        MarkdownBlockModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<qsizetype> stepSizes;
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
            qsizetype size = 0;
            for (int row = first; row <= last; ++row)
                size += model.rows()[size_t(row)].length;
            QVERIFY(size_t(last - first) < MarkdownBlockModel::newRowsPerFrame);
            QVERIFY(size <= MarkdownBlockModel::newTextPerFrame || first == last);
            stepSizes << size;
        });
        model.setText(text);
        QCOMPARE(stepSizes.size(), 1);
        QVERIFY(!model.isComplete());
        QVERIFY(model.rowCount() < int(model.rows().size()));
        QTRY_VERIFY(model.isComplete());
        QCOMPARE(model.rowCount(), int(model.rows().size()));
        QVERIFY(stepSizes.size() >= 10);
        QVERIFY(model.index(model.rowCount() - 1).data(MarkdownBlockModel::BlockTextRole).toString().endsWith(
            text.trimmed().mid(text.trimmed().lastIndexOf(QLatin1Char('\n')) + 1)));
    }

    // A table longer than a block is cut between its rows, and every piece is a table under the
    // table's header row: the pieces together hold each body row once, in order, and no piece
    // reads as a paragraph of pipes. Cut from the whole text or grown a little at a time alike.
    void aLongTableIsATableUnderItsHeaderInEveryPiece_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("whole") << 0;
        QTest::newRow("a row at a time") << 12;
        QTest::newRow("cuts inside rows") << 1000;
    }
    void aLongTableIsATableUnderItsHeaderInEveryPiece()
    {
        QFETCH(int, step);
        const QString header = QStringLiteral("| n | square |\n|:--|--:|");
        QString text = QStringLiteral("Squares:\n") + header + QLatin1Char('\n');
        QStringList bodyRows;
        for (int i = 0; bodyRows.size() < 1000; ++i)
            bodyRows << QStringLiteral("| %1 | %2 |").arg(i).arg(i * i);
        text += bodyRows.join(QLatin1Char('\n')) + QStringLiteral("\n\nAfter the table.");
        MarkdownBlockModel model;
        for (qsizetype end = step; step > 0 && end < text.size(); end += step)
            model.setText(text.left(end));
        model.setText(text);
        QTRY_VERIFY(model.isComplete());

        QStringList shownRows;
        int pieces = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row).data(MarkdownBlockModel::KindRole).toString() != QLatin1String("table"))
                continue;
            ++pieces;
            QTextDocument document;
            document.setMarkdown(model.index(row).data(MarkdownBlockModel::BlockTextRole).toString());
            QTextTable *table = nullptr;
            for (QTextFrame *frame : document.rootFrame()->childFrames())
                table = table ? table : qobject_cast<QTextTable *>(frame);
            QVERIFY2(table, qPrintable(QStringLiteral("piece %1 is no table").arg(pieces)));
            QCOMPARE(table->columns(), 2);
            QCOMPARE(table->cellAt(0, 0).firstCursorPosition().block().text(), QString("n"));
            QCOMPARE(table->cellAt(0, 1).firstCursorPosition().block().text(), QString("square"));
            // The delimiter row came along: the numbers are right-aligned.
            QCOMPARE(table->cellAt(table->rows() - 1, 1).firstCursorPosition().blockFormat().alignment()
                         & Qt::AlignHorizontal_Mask,
                     Qt::AlignRight);
            for (int r = 1; r < table->rows(); ++r) {
                shownRows << QStringLiteral("| %1 | %2 |").arg(table->cellAt(r, 0).firstCursorPosition().block().text(),
                                                             table->cellAt(r, 1).firstCursorPosition().block().text());
            }
        }
        QVERIFY(pieces >= 3);
        QCOMPARE(shownRows, bodyRows);
        const QString last = model.index(model.rowCount() - 1).data(MarkdownBlockModel::BlockTextRole).toString();
        QCOMPARE(last, QString("After the table."));
        for (const MarkdownBlock &row : model.rows()) {
            if (row.kind == MarkdownBlock::Kind::table)
                QCOMPARE(row.tableHeader, row.opensBlock ? QString() : header);
        }
    }

    // Megabytes that arrive at once (between two refreshes of a fast reply) are cut a step at a
    // time: each change of the text or frame cuts a bounded part of what is new, and the model
    // ends with the blocks of the whole text.
    void aHugeTextIsCutAStepAtATime()
    {
        QString text;
        for (int i = 0; text.size() < 12 * MarkdownBlockModel::newCutPerStep; ++i)
            text += QStringLiteral("Paragraph %1 with some words in it.\n\n").arg(i)
                + (i % 500 == 0 ? QStringLiteral("```\ncode %1\n```\n").arg(i) : QString());
        MarkdownBlockModel model;
        model.setText(text.left(1000));
        int steps = 0;
        qsizetype cut = model.cutLength();
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&] {
            ++steps;
            QVERIFY(model.cutLength() - cut <= MarkdownBlockModel::newCutPerStep);
            cut = model.cutLength();
        });
        model.setText(text);
        QCOMPARE(model.cutLength(), 1000 + MarkdownBlockModel::newCutPerStep);
        QTRY_VERIFY(model.isComplete());
        QCOMPARE(model.cutLength(), text.size());
        QVERIFY(steps >= 12);
        QCOMPARE(model.rows(), rowsOfWhole(text));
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
        model.setText("```\nfirst\n```\n\npara one");
        QCOMPARE(model.rowCount(), 2);
        model.setText("```\nfirst\n```\n\npara one grows");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.constLast().at(0).toModelIndex().row(), 1);
        model.setText("```\nfirst\n```\n\npara one grows\n\n```js\nlet x");
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(2).data(MarkdownBlockModel::IsCodeRole).toBool(), true);
        QCOMPARE(model.index(2).data(MarkdownBlockModel::BlockTextRole).toString(), "let x");
        changed.clear();
        model.setText("```\nfirst\n```\n\npara one grows\n\n```js\nlet x = 1;\n```\n");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.constLast().at(0).toModelIndex().row(), 2);
        QCOMPARE(model.index(2).data(MarkdownBlockModel::BlockTextRole).toString(), "let x = 1;");
        // A text that is not a continuation is cut afresh.
        model.setText("other");
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0).data(MarkdownBlockModel::BlockTextRole).toString(), "other");
        QVERIFY(inserted.count() >= 2);
    }

    // The last row is cut again from its start as the text grows: when its first block turns out
    // shorter (a fence arrives on its last line), that block runs on into the row before, which is
    // reported as changed and shows it.
    void aLastRowThatRunsOnIntoTheRowBeforeIsReported()
    {
        QString first;
        while (first.size() < MarkdownBlocks::maxBlockLength - 6)
            first += QStringLiteral("word ");
        first = first.left(MarkdownBlocks::maxBlockLength - 6);
        MarkdownBlockModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setText(first + QStringLiteral("\n\nPa\n``"));
        QCOMPARE(model.rowCount(), 2);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setText(first + QStringLiteral("\n\nPa\n```\ncode"));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0).data(MarkdownBlockModel::BlockTextRole).toString(), first + QStringLiteral("\n\nPa"));
        QCOMPARE(model.index(1).data(MarkdownBlockModel::BlockTextRole).toString(), QString("code"));
        QList<int> changedRows;
        for (const QList<QVariant> &arguments : changed)
            changedRows << arguments.at(0).toModelIndex().row();
        QCOMPARE(changedRows, QList<int>({0, 1}));
    }

    // Text blocks next to each other are one row, up to the length of a block; a code block, a
    // quote and a table are always rows of their own.
    void textBlocksRunTogetherIntoRows()
    {
        MarkdownBlockModel model;
        model.setText("# Title\n\nOne.\n\n- a\n- b\n\n```\ncode\n```\nAfter.");
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(0).data(MarkdownBlockModel::BlockTextRole).toString(), QString("# Title\n\nOne.\n\n- a\n- b"));
        QCOMPARE(model.index(1).data(MarkdownBlockModel::BlockTextRole).toString(), QString("code"));
        QCOMPARE(model.index(2).data(MarkdownBlockModel::BlockTextRole).toString(), QString("After."));
        model.setText("One.\n\n> q\n\nTwo.\n\n| a |\n|---|\n\nThree.");
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.index(1).data(MarkdownBlockModel::KindRole).toString(), QString("quote"));
        QCOMPARE(model.index(2).data(MarkdownBlockModel::BlockTextRole).toString(), QString("Two."));
        QCOMPARE(model.index(3).data(MarkdownBlockModel::KindRole).toString(), QString("table"));
        QString paragraphs;
        for (int i = 0; paragraphs.size() < 3 * MarkdownBlocks::maxBlockLength; ++i)
            paragraphs += QStringLiteral("Paragraph %1.\n\n").arg(i);
        model.setText(paragraphs);
        QTRY_VERIFY(model.isComplete());
        QCOMPARE(model.rowCount(), 3);
        for (const MarkdownBlock &row : model.rows())
            QVERIFY(row.length <= MarkdownBlocks::maxBlockLength);
    }

    // A row's document is filled by the Markdown importer one piece of text at a time; it is laid
    // out once, when it is full, at the width it had: the same lines and size as a document laid
    // out after the fact, its page size kept.
    void aBlockIsLaidOutOnceAtItsWidth_data()
    {
        QTest::addColumn<QString>("markdown");
        QString paragraphs;
        for (int i = 0; i < 9; ++i)
            paragraphs += QStringLiteral("Paragraph %1 with **bold** and `code` in it, and words enough to wrap over "
                                         "a few lines of the row.\n\n- point one\n- point two\n\n").arg(i);
        QTest::newRow("paragraphs and lists") << paragraphs;
        QTest::newRow("heading with a link") << QStringLiteral("## See [the notes](https://example.org) first\n\nThen **this**.");
        QTest::newRow("table") << QStringLiteral("| n | square |\n|---|---|\n| 1 | 1 |\n| 2 | 4 |\n| 3 | 9 |");
    }
    void aBlockIsLaidOutOnceAtItsWidth()
    {
        QFETCH(QString, markdown);
        QTextDocument document;
        document.setTextWidth(300);
        const QSizeF pageSize = document.pageSize();
        QSignalSpy layouts(document.documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
        MarkdownDocument::render(&document, markdown, {});
        QCOMPARE(layouts.size(), 1);
        QCOMPARE(document.pageSize(), pageSize);

        QTextDocument afterwards;
        MarkdownDocument::render(&afterwards, markdown, {});
        afterwards.setTextWidth(300);
        QCOMPARE(document.size(), afterwards.size());
        QCOMPARE(document.lineCount(), afterwards.lineCount());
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
        QTest::newRow("blanks around") << QString::fromUtf8("  😀😀\n") << true;
        QTest::newRow("a wall of emoji reads as text") << QString::fromUtf8("😀").repeated(200) << false;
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
