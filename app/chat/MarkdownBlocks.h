#pragma once

#include <QString>
#include <QStringView>
#include <vector>

// Cuts Markdown text into its top-level blocks (paragraph, heading, list, quote, table, code
// fence), so that each block can be rendered as a small document of its own. A code fence is kept
// whole with its fence lines; an unclosed fence runs to the end of the text. Blank lines between
// blocks belong to no block.
//
// No block is longer than maxBlockLength (but for a code piece's closing fence line): a longer one
// is cut into pieces at line ends, and a line longer than that at a space (or anywhere, never inside a surrogate pair). A growing reply then
// only ever renders its last piece again, whatever the size of the block it is in. The pieces of
// a code fence after the first hold code lines only (`opensFence` false) and carry the fence, so
// that cutting can go on from the start of any piece.
struct MarkdownFence {
    QChar character;
    int length = 0;
    QString language; // the fence's info word
    bool operator==(const MarkdownFence &) const = default;
};

struct MarkdownBlock {
    qsizetype start = 0;
    qsizetype length = 0;
    bool isCode = false;
    QString language; // the fence's info word, code blocks only
    bool opensFence = true; // code only: the block starts with the fence's opening line
    MarkdownFence fence; // code only
    bool operator==(const MarkdownBlock &) const = default;
};

namespace MarkdownBlocks {
constexpr qsizetype maxBlockLength = 4096;
// Blocks of `text`, whose offsets are relative to `base` added. With `insideFence`, the text
// starts inside that code fence, after its opening line (a piece that does not open its fence).
std::vector<MarkdownBlock> split(QStringView text, qsizetype base = 0, const MarkdownFence *insideFence = nullptr);
// The body of a code block: the lines between its fences (all of its lines up to a closing fence
// when it does not open its fence).
QString codeBody(QStringView block, bool opensFence = true);
}
