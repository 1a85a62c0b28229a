#pragma once

#include <windows.h>

// Keeps a window off the screen while it exists and renders (used until its first frame is
// drawn, so the user never sees an empty window).
namespace WindowCloak {

void setCloaked(HWND window, bool cloaked);

} // namespace WindowCloak
