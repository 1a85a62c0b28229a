#pragma once

#include <QString>
#include <QStringView>
#include <vector>

// Cuts Markdown text into its top-level blocks (paragraph, heading, list, quote, table, code
// fence), so that each block can be rendered as a small document of its own. A code fence is kept
// whole with its fence lines; an unclosed fence runs to the end of the text. Blank lines between
// blocks belong to no block.
// Block quotes and tables are blocks of their own kind as well: a quote is drawn with its own bar
// around the blocks it holds, a table scrolls sideways on its own.
struct MarkdownBlock {
    enum class Kind { text, code, quote, table };
    qsizetype start = 0;
    qsizetype length = 0;
    Kind kind = Kind::text;
    QString language; // the fence's info word, code blocks only
    bool operator==(const MarkdownBlock &) const = default;
};

namespace MarkdownBlocks {
// Blocks of `text`, whose offsets are relative to `base` added.
std::vector<MarkdownBlock> split(QStringView text, qsizetype base = 0);
// The body of a code block: the lines between its fences.
QString codeBody(QStringView block);
// The Markdown a quote holds: its lines without their quote markers.
QString quoteBody(QStringView block);
}
