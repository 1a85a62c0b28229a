#include "CodeCustomPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

CodeCustomPainter::Geometry CodeCustomPainter::geometry(qreal areaWidth, qreal itemWidth, int itemSpace)
{
    const qreal gaps = qreal(cellCount - 1) * itemSpace;
    Geometry g;
    g.cellWidth = itemWidth;
    if (cellCount * itemWidth + gaps > areaWidth)
        g.cellWidth = (areaWidth - gaps) / cellCount;
    g.left = (areaWidth - cellCount * g.cellWidth - gaps) / 2;
    return g;
}

int CodeCustomPainter::highlightedCell(int digits, bool focused)
{
    return focused && digits < cellCount ? digits : -1;
}

CodeCustomPainter::CodeCustomPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void CodeCustomPainter::changed()
{
    emit appearanceChanged();
    update();
}

void CodeCustomPainter::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    changed();
}

void CodeCustomPainter::setInputFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    changed();
}

void CodeCustomPainter::setCodeStyle(CodeStyle style)
{
    m_style = style;
    changed();
}
void CodeCustomPainter::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    changed();
}
void CodeCustomPainter::setBorderSelectColor(const QColor &color)
{
    m_borderSelectColor = color;
    changed();
}
void CodeCustomPainter::setContentColor(const QColor &color)
{
    m_contentColor = color;
    changed();
}
void CodeCustomPainter::setItemWidth(qreal width)
{
    m_itemWidth = width;
    changed();
}
void CodeCustomPainter::setItemSpace(int space)
{
    m_itemSpace = space;
    changed();
}

namespace {

// A rectangle whose chosen corners are rounded.
QPainterPath roundedCells(const QRectF &r, qreal radius, bool roundLeft, bool roundRight)
{
    QPainterPath path;
    const qreal lr = roundLeft ? radius : 0;
    const qreal rr = roundRight ? radius : 0;
    path.moveTo(r.left() + lr, r.top());
    path.lineTo(r.right() - rr, r.top());
    if (rr > 0)
        path.arcTo(QRectF(r.right() - 2 * rr, r.top(), 2 * rr, 2 * rr), 90, -90);
    path.lineTo(r.right(), r.bottom() - rr);
    if (rr > 0)
        path.arcTo(QRectF(r.right() - 2 * rr, r.bottom() - 2 * rr, 2 * rr, 2 * rr), 0, -90);
    path.lineTo(r.left() + lr, r.bottom());
    if (lr > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * lr, 2 * lr, 2 * lr), 270, -90);
    path.lineTo(r.left(), r.top() + lr);
    if (lr > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * lr, 2 * lr), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

void CodeCustomPainter::paint(QPainter *painter)
{
    const qreal W = width();
    const qreal H = height();
    const Geometry g = geometry(W, m_itemWidth, m_itemSpace);
    const int digits = int(m_text.size());
    const int current = highlightedCell(digits, m_focused);
    // Half a pixel in, so a one-unit stroke stays inside the area.
    const qreal inset = strokeWidth / 2;

    painter->setRenderHint(QPainter::Antialiasing, true);
    auto pen = [](const QColor &color) {
        QPen p(color, strokeWidth);
        p.setCapStyle(Qt::RoundCap);
        return p;
    };
    auto cellRect = [&](int i) {
        return QRectF(g.cellLeft(i, m_itemSpace), 0, g.cellWidth, H).adjusted(inset, inset, -inset, -inset);
    };

    switch (m_style) {
    case CodeStyle::rectangle:
        for (int i = 0; i < cellCount; ++i) {
            painter->setPen(pen(i == current ? m_borderSelectColor : m_borderColor));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(cellRect(i), radius, radius);
        }
        break;
    case CodeStyle::form: {
        painter->setPen(pen(m_borderColor));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(g.left, 0, W - 2 * g.left, H).adjusted(inset, inset, -inset, -inset), radius,
                                 radius);
        for (int i = 1; i < cellCount; ++i) {
            const qreal x = g.cellLeft(i, m_itemSpace);
            painter->drawLine(QPointF(x, 0), QPointF(x, H));
        }
        if (current >= 0) {
            painter->setPen(pen(m_borderSelectColor));
            painter->drawPath(roundedCells(cellRect(current), radius, current == 0, current == cellCount - 1));
        }
        break;
    }
    case CodeStyle::line:
        for (int i = 0; i < cellCount; ++i) {
            painter->setPen(pen(i == current ? m_borderSelectColor : m_borderColor));
            const qreal x = g.cellLeft(i, m_itemSpace);
            painter->drawLine(QPointF(x, H - 1), QPointF(x + g.cellWidth, H - 1));
        }
        break;
    case CodeStyle::circle:
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_borderColor);
        for (int i = digits; i < cellCount; ++i) {
            const QPointF centre(g.cellLeft(i, m_itemSpace) + g.cellWidth / 2, H / 2);
            painter->drawEllipse(centre, g.cellWidth / 5, g.cellWidth / 5);
        }
        break;
    }

    QFont font = painter->font();
    font.setPixelSize(fontSize);
    font.setWeight(QFont::Normal);
    painter->setFont(font);
    painter->setPen(m_contentColor);
    const QFontMetricsF metrics(font);
    for (int i = 0; i < digits && i < cellCount; ++i) {
        const QString digit = m_text.mid(i, 1);
        const qreal textWidth = std::ceil(metrics.horizontalAdvance(digit));
        const qreal textHeight = std::ceil(metrics.height());
        const qreal x = g.cellLeft(i, m_itemSpace) + (g.cellWidth - textWidth) / 2;
        const qreal y = (H - textHeight) / 2;
        painter->drawText(QRectF(x, y, textWidth, textHeight), Qt::AlignCenter, digit);
    }
}
