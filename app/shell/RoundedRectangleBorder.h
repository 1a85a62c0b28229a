#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The border of a RoundedRectangle, as `border.color` and `border.width` of a Rectangle: shown
// once either is set (one pixel of black unless told otherwise).
class RoundedRectangleBorder : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY changed)
public:
    using QObject::QObject;

    QColor color() const { return m_color; }
    qreal width() const { return m_width; }
    // Whether anything of it is drawn.
    bool isShown() const { return m_set && m_width > 0 && m_color.alpha() > 0; }

    void setColor(const QColor &color)
    {
        if (m_set && color == m_color)
            return;
        m_color = color;
        m_set = true;
        emit changed();
    }
    void setWidth(qreal width)
    {
        if (m_set && width == m_width)
            return;
        m_width = width;
        m_set = true;
        emit changed();
    }

signals:
    void changed();

private:
    QColor m_color = Qt::black;
    qreal m_width = 1;
    bool m_set = false;
};
