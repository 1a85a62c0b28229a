#include "MarkdownBlocks.h"

#include <optional>

namespace {

QStringView stripIndent(QStringView line, int max)
{
    int n = 0;
    while (n < line.size() && n < max && line[n] == QLatin1Char(' '))
        ++n;
    return line.mid(n);
}

// The fence character and run length when `line` opens or closes a fence, else 0.
int fenceRun(QStringView line, QChar *fenceChar)
{
    const QStringView body = stripIndent(line, 3);
    if (body.isEmpty() || (body[0] != QLatin1Char('`') && body[0] != QLatin1Char('~')))
        return 0;
    int run = 0;
    while (run < body.size() && body[run] == body[0])
        ++run;
    if (run < 3)
        return 0;
    *fenceChar = body[0];
    return run;
}

bool isBlank(QStringView line)
{
    return line.trimmed().isEmpty();
}

bool isListItem(QStringView line)
{
    const QStringView body = stripIndent(line, 3);
    if (body.size() >= 2 && (body[0] == QLatin1Char('-') || body[0] == QLatin1Char('*') || body[0] == QLatin1Char('+'))
        && body[1] == QLatin1Char(' '))
        return true;
    int digits = 0;
    while (digits < body.size() && body[digits].isDigit())
        ++digits;
    return digits > 0 && digits + 1 < body.size()
        && (body[digits] == QLatin1Char('.') || body[digits] == QLatin1Char(')')) && body[digits + 1] == QLatin1Char(' ');
}

bool isHeading(QStringView line)
{
    const QStringView body = stripIndent(line, 3);
    int hashes = 0;
    while (hashes < body.size() && body[hashes] == QLatin1Char('#'))
        ++hashes;
    return hashes >= 1 && hashes <= 6 && (hashes == body.size() || body[hashes] == QLatin1Char(' '));
}

// Where the line that starts at `pos` ends, and where the next one starts. A line longer than a
// block is cut: at the last space of its last 256 characters, else at the block length (moved back
// by one not to part a surrogate pair). Only the next maxBlockLength + 1 characters are looked at,
// so the cut of a line depends on them alone, however much of the line has arrived.
struct LineSpan {
    qsizetype end;
    qsizetype next;
};

LineSpan lineAt(QStringView text, qsizetype pos)
{
    constexpr qsizetype max = MarkdownBlocks::maxBlockLength;
    const QStringView window = text.mid(pos, max + 1);
    const qsizetype feed = window.indexOf(QLatin1Char('\n'));
    if (feed >= 0)
        return {pos + feed, pos + feed + 1};
    if (window.size() <= max)
        return {text.size(), text.size()};
    qsizetype cut = max;
    const qsizetype space = window.left(max).lastIndexOf(QLatin1Char(' '));
    if (space >= max - 256)
        cut = space + 1;
    else if (window[cut - 1].isHighSurrogate())
        --cut;
    return {pos + cut, pos + cut};
}

} // namespace

std::vector<MarkdownBlock> MarkdownBlocks::split(QStringView text, qsizetype base, const MarkdownFence *insideFence)
{
    std::vector<MarkdownBlock> blocks;
    qsizetype blockStart = -1; // start of the open text block
    qsizetype blockEnd = 0; // end of its last non-blank line
    bool blockIsList = false;
    bool blankSeen = false;
    // The open code fence, and the start of its piece being read.
    std::optional<MarkdownFence> fence;
    qsizetype pieceStart = 0;
    bool pieceOpensFence = true;
    qsizetype lastLineEnd = 0;
    if (insideFence) {
        fence = *insideFence;
        pieceOpensFence = false;
    }

    auto closeText = [&] {
        if (blockStart >= 0)
            blocks.push_back({base + blockStart, blockEnd - blockStart, false, {}, true, {}});
        blockStart = -1;
        blockIsList = false;
        blankSeen = false;
    };
    auto pushPiece = [&](qsizetype end) {
        blocks.push_back({base + pieceStart, end - pieceStart, true, fence->language, pieceOpensFence, *fence});
    };

    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        const LineSpan span = lineAt(text, pos);
        const qsizetype lineEnd = span.end;
        const QStringView line = text.mid(pos, lineEnd - pos);

        if (fence) {
            QChar c;
            const int run = fenceRun(line, &c);
            if (run >= fence->length && c == fence->character && stripIndent(line, 3).mid(run).trimmed().isEmpty()) {
                pushPiece(lineEnd);
                fence.reset();
            } else if (lineEnd - pieceStart > maxBlockLength && pos > pieceStart) {
                pushPiece(lastLineEnd);
                pieceStart = pos;
                pieceOpensFence = false;
            }
            lastLineEnd = lineEnd;
            pos = span.next;
            continue;
        }

        QChar c;
        const int run = fenceRun(line, &c);
        if (run > 0) {
            closeText();
            const QStringView info = stripIndent(line, 3).mid(run).trimmed();
            const qsizetype space = info.indexOf(QLatin1Char(' '));
            fence = MarkdownFence{c, run, (space < 0 ? info : info.left(space)).toString()};
            pieceStart = pos;
            pieceOpensFence = true;
        } else if (isBlank(line)) {
            if (blockStart >= 0)
                blankSeen = true;
        } else if (isHeading(line)) {
            closeText();
            blocks.push_back({base + pos, lineEnd - pos, false, {}, true, {}});
        } else {
            const bool indented = line.startsWith(QLatin1String("  ")) || line.startsWith(QLatin1Char('\t'));
            if (blockStart >= 0 && blankSeen && !(blockIsList && (isListItem(line) || indented)))
                closeText();
            if (blockStart >= 0 && lineEnd - blockStart > maxBlockLength)
                closeText(); // the block goes on in a piece of its own
            if (blockStart < 0) {
                blockStart = pos;
                blockIsList = isListItem(line);
            }
            blankSeen = false;
            blockEnd = lineEnd;
        }
        lastLineEnd = lineEnd;
        pos = span.next;
    }
    if (fence)
        pushPiece(size);
    closeText();
    return blocks;
}

QString MarkdownBlocks::codeBody(QStringView block, bool opensFence)
{
    QStringView body = block;
    if (opensFence) {
        const qsizetype firstEnd = block.indexOf(QLatin1Char('\n'));
        if (firstEnd < 0)
            return {};
        body = block.mid(firstEnd + 1);
    }
    const qsizetype lastStart = body.lastIndexOf(QLatin1Char('\n'));
    QChar c;
    const QStringView lastLine = lastStart < 0 ? body : body.mid(lastStart + 1);
    if (fenceRun(lastLine, &c) > 0)
        body = lastStart < 0 ? QStringView() : body.left(lastStart);
    return body.toString();
}
