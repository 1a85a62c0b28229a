#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// Draws the cells of the verification code input: one cell per digit, the current cell
// highlighted while the hidden field has the focus, the digits centred in their cells.
class CodeCustomPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY appearanceChanged)
    Q_PROPERTY(bool inputFocused READ inputFocused WRITE setInputFocused NOTIFY appearanceChanged)
    Q_PROPERTY(CodeStyle codeStyle READ codeStyle WRITE setCodeStyle NOTIFY appearanceChanged)
    Q_PROPERTY(QColor borderColor MEMBER m_borderColor WRITE setBorderColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor borderSelectColor MEMBER m_borderSelectColor WRITE setBorderSelectColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor contentColor MEMBER m_contentColor WRITE setContentColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal itemWidth MEMBER m_itemWidth WRITE setItemWidth NOTIFY appearanceChanged)
    Q_PROPERTY(int itemSpace MEMBER m_itemSpace WRITE setItemSpace NOTIFY appearanceChanged)
public:
    enum class CodeStyle { form, rectangle, line, circle };
    Q_ENUM(CodeStyle)
    // Digits are drawn as entered.
    enum class CodeMode { text };
    Q_ENUM(CodeMode)

    static constexpr int cellCount = 4;
    static constexpr qreal radius = 10;
    static constexpr qreal strokeWidth = 1;
    static constexpr int fontSize = 30;

    // Where the cells go in an area `areaWidth` wide: the cell width and the left offset of the
    // first cell. Cells shrink when the row does not fit.
    struct Geometry {
        qreal cellWidth = 0;
        qreal left = 0;
        qreal cellLeft(int index, int itemSpace) const { return left + index * (cellWidth + itemSpace); }
    };
    static Geometry geometry(qreal areaWidth, qreal itemWidth, int itemSpace);
    // The cell drawn highlighted: the number of digits entered while focused and not full; -1 for none.
    static int highlightedCell(int digits, bool focused);

    explicit CodeCustomPainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool inputFocused() const { return m_focused; }
    void setInputFocused(bool focused);
    CodeStyle codeStyle() const { return m_style; }
    void setCodeStyle(CodeStyle style);
    void setBorderColor(const QColor &color);
    void setBorderSelectColor(const QColor &color);
    void setContentColor(const QColor &color);
    void setItemWidth(qreal width);
    void setItemSpace(int space);

signals:
    void appearanceChanged();

private:
    void changed();

    QString m_text;
    bool m_focused = false;
    CodeStyle m_style = CodeStyle::rectangle;
    QColor m_borderColor = QColor(0xFFE0E0E0);
    QColor m_borderSelectColor = QColor(0xFF2F3134);
    QColor m_contentColor = QColor(0xFF2F3134);
    qreal m_itemWidth = 70;
    int m_itemSpace = 18;
};
