#pragma once

#include <QString>
#include <QStringList>

// The line of a search result: a window of the message's text around its first match, on one
// line, with every occurrence of a term marked (rich text for a Text item in StyledText form; the
// message's own characters are escaped, so nothing of it is ever read as markup).
class SearchSnippet {
public:
    // Characters shown before the first match, and in all.
    static constexpr int leadLength = 24;
    static constexpr int windowLength = 140;

    static QString html(const QString &text, const QStringList &terms, const QString &matchColor);
};
