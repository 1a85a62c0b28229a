#include "AssetImageProvider.h"

#include "StyleUtil.h"

#include <QImageReader>
#include <QPainter>

AssetImageProvider::AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage AssetImageProvider::tintedImage(const QString &name, const QColor &tint, const QSize &requestedSize)
{
    // The assets are PNG files, which Qt reads itself. Named and not detected: detection asks every
    // image-format plug-in (and loads each, with its codec library) whether it reads the file.
    QImageReader reader(QStringLiteral(":/") + StyleUtil::imagePath(name), "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (tint.isValid() && tint.alpha() > 0) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
        painter.end();
        // A painted image keeps its raster paint engine for as long as it lives; the image cache
        // keeps a copy, which has none.
        return image.copy();
    }
    return image;
}

QImage AssetImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    QString name = id;
    QColor tint;
    if (slash > 0) {
        const QColor parsed(QLatin1Char('#') + id.mid(slash + 1));
        if (parsed.isValid()) {
            name = id.left(slash);
            tint = parsed;
        }
    }
    const QImage image = tintedImage(name, tint, requestedSize);
    if (size)
        *size = image.size();
    return image;
}
