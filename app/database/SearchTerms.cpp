/*
 * Splits typed text into search terms and turns each into FTS5 look-ups, adding a LIKE pattern for
 * any term the index alone cannot decide. The constructor cuts each word to `maxTermLength` code
 * points, skips case-insensitive repeats, and stops at `maxTerms`. Each kept term goes to
 * `addLookUp`, which scans it with `SearchTokenScanner`; the look-ups are joined with spaces once
 * every term is in.
 */
#include "SearchTerms.h"

#include "SearchTokenScanner.h"

#include <QRegularExpression>

namespace {

// The first `count` code points of `text` (a surrogate pair is never split).
QString leftCodePoints(const QString &text, int count)
{
    int units = 0;
    // A high surrogate with a unit after it counts as one code point of two units: for "a😀b" and a
    // count of 2, `units` goes 1, then 3, giving "a😀".
    for (int seen = 0; units < text.size() && seen < count; ++seen)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

QString likePattern(const QString &term)
{
    QString escaped = term;
    // Backslashes go first, so the backslashes added for `%` and `_` are not doubled.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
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
        // Repeats are found among the cut terms, so "Sour" after "sour" adds nothing.
        if (m_terms.contains(term, Qt::CaseInsensitive))
            continue;
        m_terms << term;
        addLookUp(term);
    }
    m_expression = m_lookUps.join(QLatin1Char(' '));
}

void SearchTerms::addLookUp(const QString &term)
{
    const QByteArray utf8 = term.toUtf8();
    SearchTokenScanner scanner(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    SearchToken token;
    int tokens = 0;
    bool isWholeToken = false;
    while (tokens < maxTokensPerTerm && scanner.next(token)) {
        // Tokens hold only letters, digits and marks: nothing in them needs quoting.
        QString lookUp = QLatin1Char('"') + QString::fromUtf8(token.text.data(), qsizetype(token.text.size()))
                         + QLatin1Char('"');
        if (token.isWord)
            lookUp += QLatin1Char('*');
        // A token shared by two terms is looked up once.
        if (!m_lookUps.contains(lookUp))
            m_lookUps << lookUp;
        // This stays true only when the first and only token spans the term's bytes and is not
        // cut. "sour" gives one token over 0..4, so it needs no pattern. "e-mail" has a second
        // token, and a term without tokens never sets it, so both get `%term%`.
        isWholeToken = ++tokens == 1 && token.start == 0 && token.end == utf8.size() && !token.isCut;
    }
    if (!isWholeToken)
        m_checkedPatterns << likePattern(term);
}
