/*
 * Colours code blocks line by line with a hand-written scanner, and exposes that highlighter to
 * QML through a wrapper that owns it. Each line is first painted plain, then scanned left to right
 * for comments, strings, numbers and words; each word is looked up in the keyword and constant
 * sets. A block comment that crosses lines is carried in the block state, which makes
 * QSyntaxHighlighter re-run the following lines when it changes. The wrapper rebuilds the
 * highlighter when the document changes and forwards the dark flag, which recolours the whole
 * document.
 */
#include "CodeHighlighter.h"

#include <QSet>

namespace {

const QSet<QString> &keywords()
{
    static const QSet<QString> words = {
        "abstract", "async", "await", "break", "case", "catch", "class", "const", "continue", "def",
        "default", "delete", "do", "elif", "else", "enum", "export", "extends", "final", "finally",
        "fn", "for", "from", "func", "function", "if", "impl", "import", "in", "interface", "is",
        "lambda", "let", "match", "mut", "namespace", "new", "package", "private", "protected",
        "public", "return", "static", "struct", "switch", "this", "throw", "try", "type", "typedef",
        "var", "void", "while", "with", "yield", "int", "long", "double", "float", "bool", "char",
        "auto", "using", "template", "typename", "virtual", "override", "include", "pub", "self",
    };
    return words;
}

const QSet<QString> &constants()
{
    static const QSet<QString> words = {"true", "false", "null", "nullptr", "None", "True", "False", "nil", "undefined"};
    return words;
}

} // namespace

void CodeSyntaxHighlighter::setDark(bool dark)
{
    // Equal flags return early, since rehighlight reruns highlightBlock over every line of the
    // document.
    if (dark == m_dark)
        return;
    m_dark = dark;
    rehighlight();
}

QColor CodeSyntaxHighlighter::colorOf(Kind kind) const
{
    switch (kind) {
    case Kind::number:
        return QColor(0xFF1565C0);
    case Kind::comment:
        return QColor(0xFF9E9E9E);
    case Kind::constant:
        return QColor(0xFF795548);
    case Kind::keyword:
        return QColor(m_dark ? 0xFF80CBC4 : 0xFF9C27B0);
    case Kind::string:
        return QColor(m_dark ? 0xFF009688 : 0xFF43A047);
    case Kind::className:
        return QColor(m_dark ? 0xFF009688 : 0xFF512DA8);
    case Kind::plain:
        break;
    }
    return m_dark ? Qt::white : Qt::black;
}

void CodeSyntaxHighlighter::highlightBlock(const QString &text)
{
    // Plain is laid down first, so whatever the scanner passes over, such as operators and
    // ordinary identifiers, gets the base colour.
    setFormat(0, int(text.size()), colorOf(Kind::plain));
    int i = 0;
    const int n = int(text.size());
    // State 1: inside a block comment carried over from the previous line.
    if (previousBlockState() == 1) {
        // Inside a carried block comment, everything up to and including the closing marker is
        // comment. With no closing marker, the whole line is comment and state 1 passes on to the
        // next line.
        const int end = int(text.indexOf(QLatin1String("*/")));
        const int stop = end < 0 ? n : end + 2;
        setFormat(0, stop, colorOf(Kind::comment));
        if (end < 0) {
            setCurrentBlockState(1);
            return;
        }
        i = stop;
    }
    setCurrentBlockState(0);
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
            setFormat(i, n - i, colorOf(Kind::comment));
            return;
        }
        // A hash with only blanks before it starts a line comment, as in shell or Python. A
        // #include line is excluded: its hash stays plain and the word include is then coloured by
        // the keyword check.
        if (c == QLatin1Char('#') && text.left(i).trimmed().isEmpty() && !text.mid(i).startsWith(QLatin1String("#include"))) {
            setFormat(i, n - i, colorOf(Kind::comment));
            return;
        }
        // A block comment opened here that does not close on this line sets state 1, so the next
        // line starts inside it.
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            const int stop = end < 0 ? n : end + 2;
            setFormat(i, stop - i, colorOf(Kind::comment));
            if (end < 0) {
                setCurrentBlockState(1);
                return;
            }
            i = stop;
            continue;
        }
        // Each of the three quote kinds opens a string that ends at the same quote. A backslash
        // skips the character after it, so an escaped quote does not end the string. An unclosed
        // string runs to the line's end, and the min keeps the range inside the line when a
        // trailing backslash pushes j past n.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            int j = i + 1;
            while (j < n && text[j] != c) {
                if (text[j] == QLatin1Char('\\'))
                    ++j;
                ++j;
            }
            const int stop = std::min(n, j + 1);
            setFormat(i, stop - i, colorOf(Kind::string));
            i = stop;
            continue;
        }
        // A number runs over letters, digits, dots and underscores, so 0x1F, 3.14 and 1_000 each
        // colour as one token.
        if (c.isDigit()) {
            int j = i;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('.') || text[j] == QLatin1Char('_')))
                ++j;
            setFormat(i, j - i, colorOf(Kind::number));
            i = j;
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_')))
                ++j;
            const QString word = text.mid(i, j - i);
            // Keywords are checked first. Next come the listed constants and all-caps words of two
            // or more characters that start with a letter, such as MAX_SIZE. Any other word
            // starting in upper case counts as a class name, so a lone X is a class name. All
            // remaining words stay plain.
            if (keywords().contains(word))
                setFormat(i, j - i, colorOf(Kind::keyword));
            else if (constants().contains(word) || (word.size() > 1 && word == word.toUpper() && word.front().isLetter()))
                setFormat(i, j - i, colorOf(Kind::constant));
            else if (word.front().isUpper())
                setFormat(i, j - i, colorOf(Kind::className));
            i = j;
            continue;
        }
        // Any other character, such as an operator or a space, keeps the plain colour.
        ++i;
    }
}

void CodeHighlighter::setDocument(QQuickTextDocument *document)
{
    if (document == m_document)
        return;
    // The previous highlighter is deleted first, so only the new document is coloured; a null
    // document leaves no highlighter at all.
    delete m_highlighter;
    m_highlighter = nullptr;
    m_document = document;
    if (document)
        m_highlighter = new CodeSyntaxHighlighter(document->textDocument(), m_dark);
    emit changed();
}

void CodeHighlighter::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    if (m_highlighter)
        m_highlighter->setDark(dark);
    emit changed();
}
