#pragma once

#include <QQuickImageProvider>

// Serves the application's images as "image://norvoasset/<name>[/<aarrggbb tint>]": the PNG at
// imagePath(<name>), with every pixel's colour replaced by the tint (its alpha kept) when one is
// given. The images are drawn as single-colour shapes so that a tint recolours them cleanly.
class AssetImageProvider : public QQuickImageProvider {
public:
    AssetImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The image itself, for tests and C++ callers; a null image when there is no such asset.
    static QImage tintedImage(const QString &name, const QColor &tint, const QSize &requestedSize = {});
};
