/*
 * Draws a tab bar's underline as one round-capped stroke, centred under tabRect after the insets
 * shrink it. Every setter funnels through changed, which emits the single decorationChanged signal
 * and schedules a repaint. Decoration::lerp blends two decorations for transitions.
 */
#include "CustomUnderlineTabIndicator.h"

#include <QPainter>
#include <algorithm>
#include <QPen>

CustomUnderlineTabIndicator::Decoration
CustomUnderlineTabIndicator::Decoration::lerp(const Decoration &a, const Decoration &b, qreal t)
{
    // Each value moves linearly, e.g. stroke widths 2 and 4 at t = 0.5 give 3.
    auto mix = [t](qreal from, qreal to) { return from + (to - from) * t; };
    Decoration d;
    // Colours are mixed channel by channel in floating-point RGBA.
    d.color = QColor::fromRgbF(float(mix(a.color.redF(), b.color.redF())), float(mix(a.color.greenF(), b.color.greenF())),
                               float(mix(a.color.blueF(), b.color.blueF())),
                               float(mix(a.color.alphaF(), b.color.alphaF())));
    // Only the width is clamped at 0, which matters when t lies outside 0..1; the insets are not
    // clamped.
    d.strokeWidth = std::max<qreal>(0, mix(a.strokeWidth, b.strokeWidth));
    d.insets = QMarginsF(mix(a.insets.left(), b.insets.left()), mix(a.insets.top(), b.insets.top()),
                         mix(a.insets.right(), b.insets.right()), mix(a.insets.bottom(), b.insets.bottom()));
    return d;
}

CustomUnderlineTabIndicator::CustomUnderlineTabIndicator(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QLineF CustomUnderlineTabIndicator::lineFor(const QRectF &tabRect, const QMarginsF &insets, qreal lineLength,
                                            qreal strokeWidth)
{
    const QRectF inset = tabRect.marginsRemoved(insets);
    const QRectF line(inset.center().x() - lineLength / 2, inset.bottom() - strokeWidth, lineLength, strokeWidth);
    const qreal half = strokeWidth / 2;
    // A round-capped pen reaches half its width past each end and to each side. Shrinking by half
    // therefore keeps the ink inside the line's rectangle. For a tab (0,0,100,40) with no insets,
    // length 28 and stroke 2, the rectangle is (36,38,28,2) and the line runs from (37,39) to
    // (63,39).
    const QRectF shrunk = line.adjusted(half, half, -half, -half);
    return QLineF(shrunk.bottomLeft(), shrunk.bottomRight());
}

void CustomUnderlineTabIndicator::paint(QPainter *painter)
{
    // Nothing is drawn before a tab rectangle is set, or when the width is 0 or less.
    if (m_tabRect.isEmpty() || m_decoration.strokeWidth <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_decoration.color, m_decoration.strokeWidth, Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(lineFor(m_tabRect, m_decoration.insets, m_lineLength, m_decoration.strokeWidth));
}

void CustomUnderlineTabIndicator::changed()
{
    emit decorationChanged();
    update();
}

void CustomUnderlineTabIndicator::setColor(const QColor &color)
{
    if (color == m_decoration.color)
        return;
    m_decoration.color = color;
    changed();
}

void CustomUnderlineTabIndicator::setStrokeWidth(qreal width)
{
    if (qFuzzyCompare(width, m_decoration.strokeWidth))
        return;
    m_decoration.strokeWidth = width;
    changed();
}

void CustomUnderlineTabIndicator::setLineLength(qreal length)
{
    if (qFuzzyCompare(length, m_lineLength))
        return;
    m_lineLength = length;
    changed();
}

void CustomUnderlineTabIndicator::setInsetLeft(qreal inset)
{
    // The insets are not compared with the old value, so setting an equal inset still repaints.
    m_decoration.insets.setLeft(inset);
    changed();
}

void CustomUnderlineTabIndicator::setInsetTop(qreal inset)
{
    m_decoration.insets.setTop(inset);
    changed();
}

void CustomUnderlineTabIndicator::setInsetRight(qreal inset)
{
    m_decoration.insets.setRight(inset);
    changed();
}

void CustomUnderlineTabIndicator::setInsetBottom(qreal inset)
{
    m_decoration.insets.setBottom(inset);
    changed();
}

void CustomUnderlineTabIndicator::setTabRect(const QRectF &rect)
{
    // The rectangle is compared exactly, so any change in position during a slide repaints.
    if (rect == m_tabRect)
        return;
    m_tabRect = rect;
    changed();
}
