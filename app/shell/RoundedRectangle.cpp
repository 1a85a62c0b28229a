#include "RoundedRectangle.h"

#include <QQuickWindow>
#include <QSGNinePatchNode>
#include <QSGTexture>
#include <QtMath>

RoundedRectangle::RoundedRectangle(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void RoundedRectangle::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

void RoundedRectangle::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
    emit radiusChanged();
}

RoundedRectangleBorder *RoundedRectangle::border()
{
    if (!m_border) {
        m_border = new RoundedRectangleBorder(this);
        connect(m_border, &RoundedRectangleBorder::changed, this, &QQuickItem::update);
    }
    return m_border;
}

QSGNode *RoundedRectangle::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const QRectF bounds(0, 0, qCeil(width()), qCeil(height()));
    RoundedRectNinePatch::Look look;
    look.radius = qFloor(qMin(qMin(bounds.width(), bounds.height()) / 2, m_radius));
    look.fill = m_color;
    if (m_border && m_border->isShown()) {
        look.borderWidth = qRound(m_border->width());
        look.borderColor = m_border->color();
    }
    look.devicePixelRatio = window()->effectiveDevicePixelRatio();
    const QImage image = look.fill.alpha() > 0 || look.borderWidth > 0 ? RoundedRectNinePatch::shared(look) : QImage();
    if (image.isNull()) {
        if (look.radius >= 1 && look.borderWidth >= look.radius)
            qWarning("RoundedRectangle: a border of %d px is not narrower than the radius (%d px); nothing drawn",
                     look.borderWidth, look.radius);
        delete oldNode;
        return nullptr;
    }
    auto *node = static_cast<QSGNinePatchNode *>(oldNode);
    if (!node || !(look == m_drawnLook)) {
        if (!node)
            node = window()->createNinePatchNode();
        // The node takes the texture: the software one keeps only its pixmap, which shares the image.
        node->setTexture(window()->createTextureFromImage(image));
        m_drawnLook = look;
    }
    node->setBounds(bounds);
    node->setDevicePixelRatio(look.devicePixelRatio);
    node->setPadding(look.radius, look.radius, look.radius, look.radius);
    node->update();
    return node;
}
