#pragma once

#include <QString>
#include <QStringList>

// What the user typed into the search field, as plain text: split at white space into terms
// that must all occur in a message. Nothing the user types is ever query syntax: quotes, `*`,
// `NEAR`, `AND`, brackets, `%`, `_` and backslashes are characters to find like any other.
//
// The index holds words and pairs of CJK characters (`SearchTokenScanner`). A term that is one
// word finds the messages with a word that begins with it ("sour" finds "Sourdough"), in any case;
// CJK text is found anywhere, from two characters on. A term of several tokens ("e-mail",
// "长城和故宫", "C++") is looked up by its tokens and then checked as a whole against the
// candidates' texts; so is a term without tokens (one CJK character, "%", an emoji), which is
// looked for in the texts alone.
class SearchTerms {
public:
    // A term longer than this is cut (it still finds the messages that hold it whole); terms
    // beyond the count are ignored. They keep a pasted page from turning into a huge query.
    static constexpr int maxTermLength = 200;
    static constexpr int maxTerms = 16;
    // The tokens of a term the index looks up; the check of the whole term covers the rest.
    static constexpr int maxTokensPerTerm = 8;

    explicit SearchTerms(const QString &typed);

    bool isEmpty() const { return m_terms.isEmpty(); }
    // Every term, in the order typed, without repeats.
    const QStringList &terms() const { return m_terms; }
    // The tokens the index looks up, as one FTS5 expression of quoted strings (implicit AND),
    // words as prefixes; empty when no term has a token.
    const QString &matchExpression() const { return m_expression; }
    // The terms the index alone cannot decide, each as a LIKE pattern (`%term%`, escaped with
    // `\`) to check against the text of a message.
    const QStringList &checkedTermPatterns() const { return m_checkedPatterns; }

private:
    void addLookUp(const QString &term);

    QStringList m_terms;
    QStringList m_lookUps;
    QString m_expression;
    QStringList m_checkedPatterns;
};
