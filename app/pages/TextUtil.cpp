#include "TextUtil.h"

#include <QTextDocument>

QString TextUtil::breakWord(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString out;
    out.reserve(text.size() * 2 + 1);
    out.append(QLatin1Char(' '));
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            out.append(text.at(++i));
        out.append(QChar(0x200B));
    }
    return out;
}

QString TextUtil::plainLine(const QString &markdown)
{
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                                    | QTextDocument::MarkdownNoHTML));
    return document.toPlainText().simplified();
}
