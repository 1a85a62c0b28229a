#include "RoundedRectNinePatch.h"

#include <QList>
#include <QMutex>
#include <QPainter>

namespace RoundedRectNinePatch {
namespace {

// The four quarter discs side by side, 2 * radius square: the border's colour on the outer disc,
// the fill's inside it, written rather than blended so that the two do not mix.
QImage cornerDiscs(int radius, int border, const Look &look)
{
    QImage discs(2 * radius, 2 * radius, QImage::Format_ARGB32_Premultiplied);
    discs.fill(Qt::transparent);
    QPainter painter(&discs);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(Qt::NoPen);
    const QRectF outer(0, 0, 2 * radius, 2 * radius);
    if (border > 0) {
        painter.setBrush(look.borderColor);
        painter.drawRoundedRect(outer, radius, radius);
    }
    painter.setBrush(look.fill);
    painter.drawRoundedRect(outer.adjusted(border, border, -border, -border), radius, radius);
    return discs;
}

} // namespace

QImage paint(const Look &look)
{
    if (look.radius < 1 || look.borderWidth < 0 || look.borderWidth >= look.radius)
        return {};
    const int radius = qRound(look.radius * look.devicePixelRatio);
    const int border = qRound(look.borderWidth * look.devicePixelRatio);
    const int side = 2 * radius + 1;
    QImage patch(side, side, QImage::Format_ARGB32_Premultiplied);
    patch.fill(Qt::transparent);
    {
        QPainter painter(&patch);
        // Written, not blended: the middle row and column cross, and a translucent colour must
        // not darken where they do.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QImage discs = cornerDiscs(radius, border, look);
        const int far = radius + 1; // where the right and bottom corners start
        painter.drawImage(0, 0, discs, 0, 0, radius, radius);
        painter.drawImage(far, 0, discs, radius, 0, radius, radius);
        painter.drawImage(0, far, discs, 0, radius, radius, radius);
        painter.drawImage(far, far, discs, radius, radius, radius, radius);
        if (border > 0) {
            painter.fillRect(radius, 0, 1, border, look.borderColor);
            painter.fillRect(radius, side - border, 1, border, look.borderColor);
            painter.fillRect(0, radius, border, 1, look.borderColor);
            painter.fillRect(side - border, radius, border, 1, look.borderColor);
        }
        painter.fillRect(radius, border, 1, side - 2 * border, look.fill);
        painter.fillRect(border, radius, side - 2 * border, 1, look.fill);
    }
    // A painted image keeps its paint engine (some kilobytes) for as long as it lives; its copy
    // has none.
    QImage image = patch.copy();
    image.setDevicePixelRatio(look.devicePixelRatio);
    return image;
}

QImage shared(const Look &look)
{
    struct Entry {
        Look look;
        QImage image;
    };
    static QMutex mutex;
    static QList<Entry> images; // a handful of looks: a list is as quick as a hash
    QMutexLocker lock(&mutex);
    for (const Entry &entry : std::as_const(images)) {
        if (entry.look == look)
            return entry.image;
    }
    // An image that only this list still holds is no longer drawn anywhere.
    images.removeIf([](const Entry &entry) { return entry.image.isDetached(); });
    const QImage image = paint(look);
    if (!image.isNull())
        images.append({look, image});
    return image;
}

} // namespace RoundedRectNinePatch
