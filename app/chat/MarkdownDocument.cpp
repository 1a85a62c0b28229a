#include "MarkdownDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

void MarkdownDocument::setDocument(QQuickTextDocument *document)
{
    if (document == m_document)
        return;
    m_document = document;
    render();
    emit documentChanged();
}

void MarkdownDocument::setMarkdown(const QString &markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    render();
    emit markdownChanged();
}

void MarkdownDocument::setLinkColor(const QColor &color)
{
    if (color == m_linkColor)
        return;
    m_linkColor = color;
    render();
    emit linkColorChanged();
}

void MarkdownDocument::render()
{
    if (m_document)
        render(m_document->textDocument(), m_markdown, m_linkColor);
}

void MarkdownDocument::render(QTextDocument *document, const QString &markdown, const QColor &linkColor)
{
    document->setUndoRedoEnabled(false);
    document->setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                                    | QTextDocument::MarkdownNoHTML));
    colourLinks(document, linkColor);
}

void MarkdownDocument::colourLinks(QTextDocument *document, const QColor &linkColor)
{
    // The importer paints links in the application palette's link colour, a dark blue that
    // disappears on the dark bubble.
    QTextCharFormat linkFormat;
    linkFormat.setForeground(linkColor);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isAnchor())
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(linkFormat);
        }
    }
}
