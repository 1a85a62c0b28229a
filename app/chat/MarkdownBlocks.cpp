#include "MarkdownBlocks.h"

#include <QStringList>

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
QStringView lineAt(QStringView text, qsizetype pos)
{
    if (pos >= text.size())
        return {};
    const qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
    return text.mid(pos, (end < 0 ? text.size() : end) - pos);
}

} // namespace

std::vector<MarkdownBlock> MarkdownBlocks::split(QStringView text, qsizetype base)
{
    std::vector<MarkdownBlock> blocks;
    qsizetype blockStart = -1; // start of the open block (text, quote or table)
    qsizetype blockEnd = 0; // end of its last non-blank line
    MarkdownBlock::Kind blockKind = MarkdownBlock::Kind::text;
    bool blockIsList = false;
    bool blankSeen = false;
    // Open code fence.
    qsizetype fenceStart = -1;
    QChar fenceChar;
    int fenceLength = 0;
    QString fenceLanguage;

    auto openBlock = [&](qsizetype at, MarkdownBlock::Kind kind) {
        blockStart = at;
        blockKind = kind;
    };
    // A quote or table goes on up to a blank line; a line of other text belongs to it as well.
    auto continuesQuoteOrTable = [&] {
        return blockStart >= 0 && blockKind != MarkdownBlock::Kind::text && !blankSeen;
    };

    auto closeText = [&] {
        if (blockStart >= 0)
            blocks.push_back({base + blockStart, blockEnd - blockStart, blockKind, {}});
        blockStart = -1;
        blockKind = MarkdownBlock::Kind::text;
        blockIsList = false;
        blankSeen = false;
    };

    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), pos);
        const qsizetype next = lineEnd < 0 ? size : lineEnd + 1;
        if (lineEnd < 0)
            lineEnd = size;
        const QStringView line = text.mid(pos, lineEnd - pos);

        if (fenceStart >= 0) {
            QChar c;
            const int run = fenceRun(line, &c);
            if (run >= fenceLength && c == fenceChar && stripIndent(line, 3).mid(run).trimmed().isEmpty()) {
                blocks.push_back({base + fenceStart, lineEnd - fenceStart, MarkdownBlock::Kind::code, fenceLanguage});
                fenceStart = -1;
            }
            pos = next;
            continue;
        }

        QChar c;
        const int run = fenceRun(line, &c);
        if (run > 0) {
            closeText();
            fenceStart = pos;
            fenceChar = c;
            fenceLength = run;
            const QStringView info = stripIndent(line, 3).mid(run).trimmed();
            const qsizetype space = info.indexOf(QLatin1Char(' '));
            fenceLanguage = (space < 0 ? info : info.left(space)).toString();
        } else if (isBlank(line)) {
            if (blockStart >= 0)
                blankSeen = true;
        } else if (isHeading(line)) {
            closeText();
            blocks.push_back({base + pos, lineEnd - pos, MarkdownBlock::Kind::text, {}});
        } else if (continuesQuoteOrTable()) {
            blockEnd = lineEnd;
        } else if (const bool indented = line.startsWith(QLatin1String("  ")) || line.startsWith(QLatin1Char('\t'));
                   !(blockIsList && indented)
                   && (isQuoteLine(line) || (line.contains(QLatin1Char('|')) && isTableDelimiter(lineAt(text, next))))) {
            closeText();
            openBlock(pos, isQuoteLine(line) ? MarkdownBlock::Kind::quote : MarkdownBlock::Kind::table);
            blockEnd = lineEnd;
        } else {
            const bool listGoesOn = blockIsList && (isListItem(line) || indented);
            if (blockStart >= 0 && (blockKind != MarkdownBlock::Kind::text || (blankSeen && !listGoesOn)))
                closeText();
            if (blockStart < 0) {
                openBlock(pos, MarkdownBlock::Kind::text);
                blockIsList = isListItem(line);
            }
            blankSeen = false;
            blockEnd = lineEnd;
        }
        pos = next;
    }
    if (fenceStart >= 0)
        blocks.push_back({base + fenceStart, size - fenceStart, MarkdownBlock::Kind::code, fenceLanguage});
    closeText();
    return blocks;
}

QString MarkdownBlocks::codeBody(QStringView block)
{
    const qsizetype firstEnd = block.indexOf(QLatin1Char('\n'));
    if (firstEnd < 0)
        return {};
    QStringView body = block.mid(firstEnd + 1);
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
