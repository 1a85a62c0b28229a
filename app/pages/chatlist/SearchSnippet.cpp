#include "SearchSnippet.h"

#include <QList>
#include <algorithm>

namespace {

struct Range {
    qsizetype start;
    qsizetype end;
};

// Every occurrence of every term (ignoring case), sorted, overlaps merged.
QList<Range> matchRanges(const QString &text, const QStringList &terms)
{
    QList<Range> ranges;
    for (const QString &term : terms) {
        for (qsizetype at = text.indexOf(term, 0, Qt::CaseInsensitive); at >= 0 && !term.isEmpty();
             at = text.indexOf(term, at + term.size(), Qt::CaseInsensitive))
            ranges.append({at, at + term.size()});
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    QList<Range> merged;
    for (const Range &range : ranges) {
        if (!merged.isEmpty() && range.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, range.end);
        else
            merged.append(range);
    }
    return merged;
}

// Moves `at` off the second half of a surrogate pair, so a cut never splits a character.
qsizetype characterStart(const QString &text, qsizetype at)
{
    return (at > 0 && at < text.size() && text.at(at).isLowSurrogate()) ? at - 1 : at;
}

} // namespace

QString SearchSnippet::html(const QString &text, const QStringList &terms, const QString &matchColor)
{
    const QString line = text.simplified();
    const QList<Range> ranges = matchRanges(line, terms);
    const qsizetype first = ranges.isEmpty() ? 0 : ranges.first().start;
    // A short text shows whole; a long one from a little before its first match, as far as the
    // window still fills.
    const qsizetype latestStart = std::max<qsizetype>(0, line.size() - windowLength);
    const qsizetype start = characterStart(line, std::clamp<qsizetype>(first - leadLength, 0, latestStart));
    const qsizetype end = characterStart(line, std::min<qsizetype>(line.size(), start + windowLength));

    QString out;
    if (start > 0)
        out += QStringLiteral("…");
    qsizetype at = start;
    for (const Range &range : ranges) {
        if (range.end <= start)
            continue;
        if (range.start >= end)
            break;
        const qsizetype from = std::max(range.start, start);
        const qsizetype to = std::min(range.end, end);
        out += line.mid(at, from - at).toHtmlEscaped();
        out += QStringLiteral("<b><font color=\"%1\">%2</font></b>").arg(matchColor, line.mid(from, to - from).toHtmlEscaped());
        at = to;
    }
    out += line.mid(at, end - at).toHtmlEscaped();
    if (end < line.size())
        out += QStringLiteral("…");
    return out;
}
