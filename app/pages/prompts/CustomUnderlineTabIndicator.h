#pragma once

#include <QColor>
#include <QLineF>
#include <QMarginsF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

// A tab bar's indicator: one straight line with round ends, of a fixed length, centred under the
// selected tab. `tabRect` is the selected tab's rectangle in this item's coordinates (animate it to
// slide the line); the insets shrink that rectangle first, and the line's bottom edge sits on the
// inset rectangle's bottom edge.
class CustomUnderlineTabIndicator : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY decorationChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY decorationChanged)
    Q_PROPERTY(qreal lineLength READ lineLength WRITE setLineLength NOTIFY decorationChanged)
    Q_PROPERTY(qreal insetLeft READ insetLeft WRITE setInsetLeft NOTIFY decorationChanged)
    Q_PROPERTY(qreal insetTop READ insetTop WRITE setInsetTop NOTIFY decorationChanged)
    Q_PROPERTY(qreal insetRight READ insetRight WRITE setInsetRight NOTIFY decorationChanged)
    Q_PROPERTY(qreal insetBottom READ insetBottom WRITE setInsetBottom NOTIFY decorationChanged)
    Q_PROPERTY(QRectF tabRect READ tabRect WRITE setTabRect NOTIFY decorationChanged)
public:
    // What an indicator draws, apart from where.
    struct Decoration {
        QColor color = Qt::black;
        qreal strokeWidth = 2;
        QMarginsF insets;
        // The decoration `t` of the way from `a` to `b` (0 gives a, 1 gives b).
        static Decoration lerp(const Decoration &a, const Decoration &b, qreal t);
    };

    explicit CustomUnderlineTabIndicator(QQuickItem *parent = nullptr);

    // The centre line of the stroke under `tabRect`: the line's rectangle (lineLength wide,
    // strokeWidth high, centred, bottom on the inset rectangle's bottom) shrunk by half the stroke
    // width on every side, from its bottom-left to its bottom-right corner.
    static QLineF lineFor(const QRectF &tabRect, const QMarginsF &insets, qreal lineLength, qreal strokeWidth);

    void paint(QPainter *painter) override;

    QColor color() const { return m_decoration.color; }
    void setColor(const QColor &color);
    qreal strokeWidth() const { return m_decoration.strokeWidth; }
    void setStrokeWidth(qreal width);
    qreal lineLength() const { return m_lineLength; }
    void setLineLength(qreal length);
    qreal insetLeft() const { return m_decoration.insets.left(); }
    void setInsetLeft(qreal inset);
    qreal insetTop() const { return m_decoration.insets.top(); }
    void setInsetTop(qreal inset);
    qreal insetRight() const { return m_decoration.insets.right(); }
    void setInsetRight(qreal inset);
    qreal insetBottom() const { return m_decoration.insets.bottom(); }
    void setInsetBottom(qreal inset);
    QRectF tabRect() const { return m_tabRect; }
    void setTabRect(const QRectF &rect);

signals:
    void decorationChanged();

private:
    void changed();

    Decoration m_decoration;
    qreal m_lineLength = 28;
    QRectF m_tabRect;
};
