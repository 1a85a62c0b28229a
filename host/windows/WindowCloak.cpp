/*
 * Turns a window's DWM cloak attribute on or off by setting it to TRUE or FALSE.
 */
#include "WindowCloak.h"

#include <dwmapi.h>

namespace WindowCloak {

namespace {
constexpr DWORD cloakAttribute = 13; // DWMWA_CLOAK
}

void setCloaked(HWND window, bool cloaked)
{
    const BOOL value = cloaked ? TRUE : FALSE;
    DwmSetWindowAttribute(window, cloakAttribute, &value, sizeof(value));
}

} // namespace WindowCloak
