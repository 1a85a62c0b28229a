#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "shell/NorvoTheme.h"

class QTextDocument;
class QTextTable;

// Fills a TextEdit's document with one block of a reply's Markdown. Raw HTML in the text is shown
// as the characters it is made of, never taken as markup (QML's MarkdownText would take `Vec<T>`
// or `<div>` as tags and drop what follows), and links take the given colour. Tables get single thin
// borders in `tableBorderColor` and padded cells; a link in a heading keeps the heading's size.
// The view shades a table's header row itself (tableHeaderRect): Qt Quick fills a cell's
// background inside its padding only.
//
//     TextEdit { id: edit; MarkdownDocument { document: edit.textDocument; markdown: "Use Vec<T>" } }
class MarkdownDocument : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY linkColorChanged)
    Q_PROPERTY(QColor tableBorderColor READ tableBorderColor WRITE setTableBorderColor NOTIFY tableColorsChanged)
    // Where the first table's header row is drawn, in the document's coordinates; empty when
    // there is no table.
    Q_PROPERTY(QRectF tableHeaderRect READ tableHeaderRect NOTIFY tableHeaderRectChanged)
public:
    // The colours a block is drawn with.
    struct Style {
        QColor link = QColor::fromRgba(NorvoTheme::accent);
        QColor tableBorder = QColor(0xE3, 0xE5, 0xE8);
    };

    explicit MarkdownDocument(QObject *parent = nullptr) : QObject(parent) {}

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    QColor linkColor() const { return m_style.link; }
    void setLinkColor(const QColor &color);
    QColor tableBorderColor() const { return m_style.tableBorder; }
    void setTableBorderColor(const QColor &color);
    QRectF tableHeaderRect() const;

    // Puts `markdown` into `document`: GitHub's dialect without raw HTML, drawn with `style`. The
    // document is laid out once, when it is filled (at its own page size), not after every edit.
    static void render(QTextDocument *document, const QString &markdown, const Style &style);

signals:
    void documentChanged();
    void markdownChanged();
    void linkColorChanged();
    void tableColorsChanged();
    void tableHeaderRectChanged();

private:
    void render();
    static void colourLinks(QTextDocument *document, const QColor &linkColor);
    static void sizeHeadings(QTextDocument *document);
    static void frameTables(QTextDocument *document, const Style &style);
    static void frameTable(QTextTable *table, const Style &style);

    QPointer<QQuickTextDocument> m_document;
    QString m_markdown;
    Style m_style;
};
