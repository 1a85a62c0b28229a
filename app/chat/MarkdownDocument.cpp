#include "MarkdownDocument.h"

#include <QAbstractTextDocumentLayout>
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
    // The header row moves whenever the text edit lays its document out anew (another width,
    // other text); the document belongs to that edit.
    if (m_document && m_document->parent())
        connect(m_document->parent(), SIGNAL(contentSizeChanged()), this, SIGNAL(tableHeaderRectChanged()),
                Qt::UniqueConnection);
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
    if (m_style.tableBorder == color)
        return;
    m_style.tableBorder = color;
    render();
    emit tableColorsChanged();
}

QRectF MarkdownDocument::tableHeaderRect() const
{
    QTextDocument *document = m_document ? m_document->textDocument() : nullptr;
    if (!document)
        return {};
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        // From the cells' text, where the edit draws it (the frame's own rect lies elsewhere):
        // the header starts a padding and a line before its first text and ends a padding before
        // the first body row's text.
        QAbstractTextDocumentLayout *layout = document->documentLayout();
        const qreal inset = table->format().cellPadding() + table->format().border();
        const auto textOf = [&](int row) {
            return layout->blockBoundingRect(table->cellAt(row, 0).firstCursorPosition().block());
        };
        const QPointF topLeft = textOf(0).topLeft() - QPointF(inset, inset);
        const qreal width = layout->frameBoundingRect(table).width();
        const qreal bottom = table->rows() < 2 ? topLeft.y() + layout->frameBoundingRect(table).height()
                                               : textOf(1).top() - table->format().cellPadding();
        return QRectF(topLeft, QPointF(topLeft.x() + width, bottom));
    }
    return {};
}

void MarkdownDocument::render()
{
    if (!m_document)
        return;
    render(m_document->textDocument(), m_markdown, m_style);
    emit tableHeaderRectChanged();
}

namespace {

// While it lives, `document` is not laid out. A document with a page size lays out what changed
// after every edit, and the Markdown importer edits it once per piece of text (each run of bold or
// code, each list item): a block of a reply was laid out some thirty times as it was filled, which
// was three quarters of the time a row took to show. Given its page size back, the document is
// laid out once, whole.
class LayoutPause {
public:
    explicit LayoutPause(QTextDocument *document)
        : m_document(document)
        , m_pageSize(document->pageSize())
    {
        m_document->setPageSize(QSizeF(0, 0)); // a null page size: the layout leaves changes alone
    }
    ~LayoutPause() { m_document->setPageSize(m_pageSize); }
    LayoutPause(const LayoutPause &) = delete;
    LayoutPause &operator=(const LayoutPause &) = delete;

private:
    QTextDocument *m_document;
    QSizeF m_pageSize;
};

} // namespace

void MarkdownDocument::render(QTextDocument *document, const QString &markdown, const Style &style)
{
    const LayoutPause pause(document);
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
    // thin lines here, with room around the text.
    QTextTableFormat format = table->format();
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(style.tableBorder);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(6);
    format.setHeaderRowCount(1);
    table->setFormat(format);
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
