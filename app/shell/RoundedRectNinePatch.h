#pragma once

#include <QColor>
#include <QImage>

// The nine-patch of a rounded rectangle: an image (2 * radius + 1) logical pixels square whose
// four corners are the corners and whose middle row and column stretch to any size. Its pixels
// are those the software scene graph gives a Rectangle of the same look: antialiased corners,
// then the border and the fill as sharp-edged bands.
//
// Images are shared: every rectangle of one look on screen draws from the same one.
namespace RoundedRectNinePatch {

struct Look {
    int radius = 0; // logical pixels, at least 1
    QColor fill;
    int borderWidth = 0; // logical pixels, below the radius
    QColor borderColor;
    qreal devicePixelRatio = 1;

    bool operator==(const Look &) const = default;
};

// Painted anew; a null image when the radius is below one pixel or the border not narrower than it.
QImage paint(const Look &look);

// The image of that look, from the images still in use when there is one. Safe on any thread
// (the scene graph may render on its own).
QImage shared(const Look &look);

} // namespace RoundedRectNinePatch
