#include "MarkdownDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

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
    if (color == m_style.link)
        return;
    m_style.link = color;
    render();
    emit linkColorChanged();
}

void MarkdownDocument::setTableBorderColor(const QColor &color)
{
    setStyleColor(&Style::tableBorder, color);
}

void MarkdownDocument::setTableHeaderColor(const QColor &color)
{
    setStyleColor(&Style::tableHeader, color);
}

void MarkdownDocument::setStyleColor(QColor Style::*member, const QColor &color)
{
    if (m_style.*member == color)
        return;
    m_style.*member = color;
    render();
    emit tableColorsChanged();
}

void MarkdownDocument::render()
{
    if (m_document)
        render(m_document->textDocument(), m_markdown, m_style);
}

void MarkdownDocument::render(QTextDocument *document, const QString &markdown, const Style &style)
{
    document->setUndoRedoEnabled(false);
    document->setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                                    | QTextDocument::MarkdownNoHTML));
    sizeHeadings(document);
    colourLinks(document, style.link);
    frameTables(document, style);
}

void MarkdownDocument::sizeHeadings(QTextDocument *document)
{
    // The importer gives the heading's size and weight to the text before a link only: the link
    // and everything after it would be drawn as body text.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level <= 0)
            continue;
        QTextCharFormat heading;
        heading.setProperty(QTextFormat::FontSizeAdjustment, 4 - level); // level 1 the largest
        heading.setFontWeight(QFont::Bold);
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(heading);
    }
}

void MarkdownDocument::frameTables(QTextDocument *document, const Style &style)
{
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            frameTable(table, style);
    }
}

void MarkdownDocument::frameTable(QTextTable *table, const Style &style)
{
    // The importer's tables have double borders without padding; cells collapse into single
    // thin lines here, with room around the text, and the header row shaded.
    QTextTableFormat format = table->format();
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(style.tableBorder);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(6);
    format.setHeaderRowCount(1);
    table->setFormat(format);
    // A cell format of its own: the importer's one of the cell, set back with a background, shades
    // only the text's line.
    QTextTableCellFormat shaded;
    shaded.setBackground(style.tableHeader);
    for (int column = 0; column < table->columns(); ++column)
        table->cellAt(0, column).setFormat(shaded);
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
