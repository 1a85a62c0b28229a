#include "MarkdownBlocks.h"

#include <QStringList>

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


bool isQuoteLine(QStringView line)
{
    return stripIndent(line, 3).startsWith(QLatin1Char('>'));
}

// The row under a table's header: cells of dashes, with colons for the alignment, between pipes.
bool isTableDelimiter(QStringView line)
{
    const QStringView body = line.trimmed();
    if (!body.contains(QLatin1Char('|')) || !body.contains(QLatin1Char('-')))
        return false;
    for (QChar c : body) {
        if (c != QLatin1Char('|') && c != QLatin1Char('-') && c != QLatin1Char(':') && c != QLatin1Char(' '))
            return false;
    }
    return true;
}

// The line that starts at `pos`, without its line feed.
QStringView lineFrom(QStringView text, qsizetype pos)
{
    return text.mid(pos, lineAt(text, pos).end - pos);
}

} // namespace

std::vector<MarkdownBlock> MarkdownBlocks::split(QStringView text, qsizetype base, const MarkdownBlock *continued)
{
    using Kind = MarkdownBlock::Kind;
    std::vector<MarkdownBlock> blocks;
    qsizetype blockStart = -1; // start of the open block (text, quote or table)
    qsizetype blockEnd = 0; // end of its last non-blank line
    Kind blockKind = Kind::text;
    bool blockOpens = true; // whether the open block is the first piece of its block
    bool blockIsList = false;
    bool blankSeen = false;
    QString tableHeader; // the open table's header and delimiter rows
    // The open code fence, and the start of its piece being read.
    std::optional<MarkdownFence> fence;
    qsizetype pieceStart = 0;
    bool pieceOpensFence = true;
    qsizetype lastLineEnd = 0;

    auto openBlock = [&](qsizetype at, Kind kind, bool opens) {
        blockStart = at;
        blockEnd = at;
        blockKind = kind;
        blockOpens = opens;
    };
    // A quote or table goes on up to a blank line; a line of other text belongs to it as well.
    auto continuesQuoteOrTable = [&] {
        return blockStart >= 0 && blockKind != Kind::text && !blankSeen;
    };
    auto closeBlock = [&] {
        // A piece that goes on in a later one holds a line at least; with none yet, it is no block.
        if (blockStart >= 0 && blockEnd > blockStart) {
            const bool carriesHeader = blockKind == Kind::table && !blockOpens;
            blocks.push_back({base + blockStart, blockEnd - blockStart, blockKind, {}, blockOpens, {},
                              carriesHeader ? tableHeader : QString()});
        }
        blockStart = -1;
        blockKind = Kind::text;
        blockOpens = true;
        blockIsList = false;
        blankSeen = false;
    };
    auto pushPiece = [&](qsizetype end) {
        blocks.push_back({base + pieceStart, end - pieceStart, Kind::code, fence->language, pieceOpensFence, *fence});
    };

    if (continued && continued->kind == Kind::code) {
        fence = continued->fence;
        pieceOpensFence = false;
    } else if (continued && continued->kind != Kind::text) {
        openBlock(0, continued->kind, false);
        tableHeader = continued->tableHeader;
    }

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
        const bool indented = line.startsWith(QLatin1String("  ")) || line.startsWith(QLatin1Char('\t'));
        if (run > 0) {
            closeBlock();
            const QStringView info = stripIndent(line, 3).mid(run).trimmed();
            const qsizetype space = info.indexOf(QLatin1Char(' '));
            fence = MarkdownFence{c, run, (space < 0 ? info : info.left(space)).toString()};
            pieceStart = pos;
            pieceOpensFence = true;
        } else if (isBlank(line)) {
            if (blockStart >= 0)
                blankSeen = true;
        } else if (isHeading(line)) {
            closeBlock();
            blocks.push_back({base + pos, lineEnd - pos, Kind::text, {}, true, {}});
        } else if (continuesQuoteOrTable()) {
            if (lineEnd - blockStart > maxBlockLength) {
                const Kind kind = blockKind;
                closeBlock();
                openBlock(pos, kind, false); // the quote or table goes on in a piece of its own
            }
            blockEnd = lineEnd;
        } else if (!(blockIsList && indented)
                   && (isQuoteLine(line) || (line.contains(QLatin1Char('|')) && isTableDelimiter(lineFrom(text, span.next))))) {
            closeBlock();
            const bool isTable = !isQuoteLine(line);
            openBlock(pos, isTable ? Kind::table : Kind::quote, true);
            if (isTable)
                tableHeader = text.mid(pos, lineAt(text, span.next).end - pos).toString();
            blockEnd = lineEnd;
        } else {
            const bool listGoesOn = blockIsList && (isListItem(line) || indented);
            if (blockStart >= 0 && (blockKind != Kind::text || (blankSeen && !listGoesOn)))
                closeBlock();
            if (blockStart >= 0 && lineEnd - blockStart > maxBlockLength)
                closeBlock(); // the block goes on in a piece of its own
            if (blockStart < 0) {
                openBlock(pos, Kind::text, true);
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
    closeBlock();
    return blocks;
}

void MarkdownBlocks::appendRows(std::vector<MarkdownBlock> &rows, const std::vector<MarkdownBlock> &blocks)
{
    for (const MarkdownBlock &block : blocks) {
        const bool joins = block.kind == MarkdownBlock::Kind::text && !rows.empty()
            && rows.back().kind == MarkdownBlock::Kind::text
            && block.start + block.length - rows.back().start <= maxBlockLength;
        if (joins)
            rows.back().length = block.start + block.length - rows.back().start;
        else
            rows.push_back(block);
    }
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

QString MarkdownBlocks::quoteBody(QStringView block)
{
    QStringList lines;
    for (QStringView line : block.split(QLatin1Char('\n'))) {
        QStringView body = stripIndent(line, 3);
        if (body.startsWith(QLatin1Char('>'))) {
            body = body.mid(1);
            if (body.startsWith(QLatin1Char(' ')))
                body = body.mid(1);
            line = body;
        }
        lines << line.toString();
    }
    return lines.join(QLatin1Char('\n'));
}

QString MarkdownBlocks::tableBody(QStringView block, const QString &tableHeader)
{
    if (tableHeader.isEmpty())
        return block.toString();
    QString body = tableHeader;
    body += QLatin1Char('\n');
    body += block;
    return body;
}
