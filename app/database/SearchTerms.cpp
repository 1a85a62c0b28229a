#include "SearchTerms.h"

#include <QRegularExpression>

namespace {

// The first `count` code points of `text` (a surrogate pair is never split).
QString leftCodePoints(const QString &text, int count)
{
    int units = 0;
    for (int seen = 0; units < text.size() && seen < count; ++seen)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

} // namespace

SearchTerms::SearchTerms(const QString &typed)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = typed.split(space, Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (m_terms.size() == maxTerms)
            break;
        const QString term = leftCodePoints(word, maxTermLength);
        if (!m_terms.contains(term, Qt::CaseInsensitive))
            m_terms << term;
    }
}

int SearchTerms::length(const QString &text)
{
    int count = 0;
    for (int i = 0; i < text.size(); ++i, ++count) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ++i;
    }
    return count;
}

QString SearchTerms::matchExpression() const
{
    QStringList quoted;
    for (const QString &term : m_terms) {
        if (length(term) < indexedLength)
            continue;
        // Inside an FTS5 string only the double quote is special, and doubling it escapes it.
        QString body = term;
        body.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        quoted << QLatin1Char('"') + body + QLatin1Char('"');
    }
    return quoted.join(QLatin1Char(' '));
}

QStringList SearchTerms::shortTermPatterns() const
{
    QStringList patterns;
    for (const QString &term : m_terms) {
        if (length(term) >= indexedLength)
            continue;
        QString escaped = term;
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        patterns << QLatin1Char('%') + escaped + QLatin1Char('%');
    }
    return patterns;
}
