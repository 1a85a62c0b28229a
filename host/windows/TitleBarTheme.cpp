/*
 * Reads the current user's AppsUseLightTheme registry value and sets the window's immersive dark
 * mode attribute from it; apply does nothing when the value cannot be read. isThemeChangeMessage
 * recognises the colourisation-change message, after which apply can be called again.
 */
#include "TitleBarTheme.h"

#include <dwmapi.h>

namespace TitleBarTheme {

namespace {

constexpr DWORD immersiveDarkModeAttribute = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr wchar_t personalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t lightThemeValue[] = L"AppsUseLightTheme";

} // namespace

std::optional<unsigned long> appsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, personalizeKey, lightThemeValue, RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void apply(HWND window)
{
    const std::optional<unsigned long> light = appsUseLightTheme();
    if (!light)
        return;
    // Only 0 means dark; any other value reads as light. For example, 1 gives FALSE and 0 gives
    // TRUE.
    const BOOL dark = *light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, immersiveDarkModeAttribute, &dark, sizeof(dark));
}

bool isThemeChangeMessage(UINT message)
{
    return message == WM_DWMCOLORIZATIONCOLORCHANGED;
}

} // namespace TitleBarTheme
