#pragma once

#include <windows.h>

#include <optional>

// The title bar follows the Windows app mode (light or dark).
namespace TitleBarTheme {

// The current user's "AppsUseLightTheme" value; none when it cannot be read.
std::optional<unsigned long> appsUseLightTheme();

// Switches the window's immersive dark mode on when the app mode is dark and off otherwise;
// leaves the title bar as it is when the setting cannot be read.
void apply(HWND window);

// True for the message that announces a change of the colourisation (and of the app mode).
bool isThemeChangeMessage(UINT message);

} // namespace TitleBarTheme
