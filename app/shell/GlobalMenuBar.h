#pragma once

// The desktop's global menu bar on Linux, which Qt's platform menu bar fills.
namespace GlobalMenuBar {

// True when the desktop's menu registrar is on the session bus; false without one, and on builds
// without Qt D-Bus.
bool isAvailable();

} // namespace GlobalMenuBar
