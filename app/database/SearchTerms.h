#pragma once

#include <QString>
#include <QStringList>

// What the user typed into the search field, as plain text: split at white space into terms
// that must all occur in a message, each matched as a substring anywhere in it (case folded).
// Nothing the user types is ever query syntax: quotes, `*`, `NEAR`, `AND`, brackets, `%`, `_` and
// backslashes are characters to find like any other.
//
// The index finds substrings of three or more characters; shorter terms (a two-character Chinese
// word, "ok") are checked against the candidate texts instead.
class SearchTerms {
public:
    // A term longer than this is cut (it still finds the messages that hold it whole); terms
    // beyond the count are ignored. They keep a pasted page from turning into a huge query.
    static constexpr int maxTermLength = 200;
    static constexpr int maxTerms = 16;
    // The shortest term the trigram index can look up.
    static constexpr int indexedLength = 3;

    explicit SearchTerms(const QString &typed);

    bool isEmpty() const { return m_terms.isEmpty(); }
    // Every term, in the order typed, without repeats.
    const QStringList &terms() const { return m_terms; }
    // The terms the index looks up, as one FTS5 expression of quoted strings (implicit AND);
    // empty when every term is too short for the index.
    QString matchExpression() const;
    // The terms too short for the index, each as a LIKE pattern (`%term%`, escaped with `\`).
    QStringList shortTermPatterns() const;

    // The number of characters (code points) of `text`.
    static int length(const QString &text);

private:
    QStringList m_terms;
};
