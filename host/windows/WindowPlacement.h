#pragma once

#include "DpiScale.h"

#include <windows.h>

// The initial position and size of the top-level window, in the monitor's pixels.
namespace WindowPlacement {

// The DPI of the monitor nearest to a point (96 when the system cannot tell).
unsigned monitorDpiAt(int x, int y);

// The logical rectangle scaled by the DPI of the monitor nearest to its origin.
DpiScale::PixelRect physicalRect(DpiScale::PixelRect logical);

// Moves and sizes the window to `logical` scaled for its monitor, without changing its Z order
// or activation. False when the system refuses.
bool placeWindow(HWND window, DpiScale::PixelRect logical);

} // namespace WindowPlacement
