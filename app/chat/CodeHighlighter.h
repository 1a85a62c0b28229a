#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QtQml/qqmlregistration.h>

// A small lexical highlighter for code blocks: numbers, comments, constants, keywords, strings
// and class names in the chat's light or dark colour set.
class CodeSyntaxHighlighter : public QSyntaxHighlighter {
public:
    explicit CodeSyntaxHighlighter(QTextDocument *document, bool dark) : QSyntaxHighlighter(document), m_dark(dark) {}
    void setDark(bool dark);

    enum class Kind { plain, number, comment, constant, keyword, string, className };
    QColor colorOf(Kind kind) const;

protected:
    void highlightBlock(const QString &text) override;

private:
    bool m_dark;
};

// QML face of the highlighter: attach it to a TextEdit's textDocument.
class CodeHighlighter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
public:
    explicit CodeHighlighter(QObject *parent = nullptr) : QObject(parent) {}
    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    bool dark() const { return m_dark; }
    void setDark(bool dark);

signals:
    void changed();

private:
    QPointer<QQuickTextDocument> m_document;
    CodeSyntaxHighlighter *m_highlighter = nullptr;
    bool m_dark = false;
};
