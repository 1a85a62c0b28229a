#pragma once

#include "RoundedRectNinePatch.h"
#include "RoundedRectangleBorder.h"

#include <QColor>
#include <QQuickItem>

// A Rectangle with a radius (`color`, `radius`, `border` as there) that draws from one shared
// nine-patch image per look (RoundedRectNinePatch). Under the software renderer a Rectangle
// with a radius keeps a corner pixmap with a raster paint engine of its own, some kilobytes for
// every one on screen; these share one small image per radius and colours.
//
// It is drawn as the software renderer draws a Rectangle: over whole pixels, its size rounded
// up, with a radius of whole pixels at most half its shorter side. The border must be narrower
// than the radius. Without a radius of a pixel nothing is drawn.
class RoundedRectangle : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(RoundedRectangleBorder *border READ border CONSTANT)
public:
    explicit RoundedRectangle(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    RoundedRectangleBorder *border();

signals:
    void colorChanged();
    void radiusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;

private:
    QColor m_color = Qt::white;
    qreal m_radius = 0;
    RoundedRectangleBorder *m_border = nullptr; // made when first read: most have none
    RoundedRectNinePatch::Look m_drawnLook; // the node's image; read and written while rendering
};
