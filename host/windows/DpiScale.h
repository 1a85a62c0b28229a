#pragma once

// Logical-to-physical pixel arithmetic for the initial window placement. Plain C++ (no system
// headers), so it is usable and testable on every platform.
namespace DpiScale {

inline constexpr unsigned defaultDpi = 96;

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Scales a rectangle by dpi / 96; each figure is truncated to whole pixels.
constexpr int scaled(int logical, unsigned dpi)
{
    return static_cast<int>(logical * (static_cast<double>(dpi) / defaultDpi));
}

constexpr PixelRect scaled(PixelRect logical, unsigned dpi)
{
    return {scaled(logical.x, dpi), scaled(logical.y, dpi), scaled(logical.width, dpi), scaled(logical.height, dpi)};
}

} // namespace DpiScale
