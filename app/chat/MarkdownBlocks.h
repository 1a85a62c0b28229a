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
//
// No block is longer than maxBlockLength (but for a code piece's closing fence line): a longer one
// is cut into pieces at line ends, and a line longer than that at a space (or anywhere, never
// inside a surrogate pair). A growing reply then only ever renders its last piece again, whatever
// the size of the block it is in. The pieces of a code fence, quote or table after the first
// (`opensBlock` false) keep the kind of their block, and code pieces hold code lines only and
// carry the fence, so that cutting can go on from the start of any piece. A table is cut between
// its rows only, and its later pieces carry its header row and delimiter row, so that each piece
// is shown as a table of its own under the same header.
struct MarkdownFence {
    QChar character;
    int length = 0;
    QString language; // the fence's info word
    bool operator==(const MarkdownFence &) const = default;
};

struct MarkdownBlock {
    enum class Kind { text, code, quote, table };
    qsizetype start = 0;
    qsizetype length = 0;
    Kind kind = Kind::text;
    QString language; // the fence's info word, code blocks only
    // False for a later piece of a code fence, quote or table that was cut for its length: it
    // goes on in the block before (a code piece then does not start with the fence's opening line).
    bool opensBlock = true;
    MarkdownFence fence; // code only
    // A later piece of a table: the table's header row and delimiter row (two lines, no line
    // feed at the end), which the piece is shown under. Empty for every other block.
    QString tableHeader;
    bool operator==(const MarkdownBlock &) const = default;
};

namespace MarkdownBlocks {
constexpr qsizetype maxBlockLength = 4096;
// Blocks of `text`, whose offsets are relative to `base` added. With `continued`, the text starts
// inside that block, a piece of a code fence, quote or table: the text goes on in its fence or
// its kind.
std::vector<MarkdownBlock> split(QStringView text, qsizetype base = 0, const MarkdownBlock *continued = nullptr);
// Appends the rows `blocks` are shown as: a code piece, quote or table each a row of its own, text
// blocks next to each other run together (into the last row of `rows` too) while the run is at
// most maxBlockLength long. A row is its first block with the length of the run, so that cutting
// can go on from its start.
void appendRows(std::vector<MarkdownBlock> &rows, const std::vector<MarkdownBlock> &blocks);
// The body of a code block: the lines between its fences (all of its lines up to a closing fence
// when it does not open its fence).
QString codeBody(QStringView block, bool opensFence = true);
// The Markdown a quote holds: its lines without their quote markers.
QString quoteBody(QStringView block);
// The Markdown a table piece is shown as: a later piece under the header it carries.
QString tableBody(QStringView block, const QString &tableHeader);
}
