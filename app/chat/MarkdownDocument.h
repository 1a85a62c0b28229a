#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "shell/NorvoTheme.h"

class QTextDocument;

// Fills a TextEdit's document with one block of a reply's Markdown. Raw HTML in the text is shown
// as the characters it is made of, never taken as markup (QML's MarkdownText would take `Vec<T>`
// or `<div>` as tags and drop what follows), and links take the given colour.
//
//     TextEdit { id: edit; MarkdownDocument { document: edit.textDocument; markdown: "Use Vec<T>" } }
class MarkdownDocument : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY linkColorChanged)
public:
    explicit MarkdownDocument(QObject *parent = nullptr) : QObject(parent) {}

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor &color);

    // Puts `markdown` into `document`: GitHub's dialect without raw HTML, links in `linkColor`.
    static void render(QTextDocument *document, const QString &markdown, const QColor &linkColor);

signals:
    void documentChanged();
    void markdownChanged();
    void linkColorChanged();

private:
    void render();
    static void colourLinks(QTextDocument *document, const QColor &linkColor);

    QPointer<QQuickTextDocument> m_document;
    QString m_markdown;
    QColor m_linkColor = QColor::fromRgba(NorvoTheme::accent);
};
