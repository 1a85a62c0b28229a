/*
 * Places the top-level window in physical pixels. placeWindow scales a logical rectangle through
 * physicalRect, which uses the DPI that monitorDpiAt finds for the monitor nearest the rectangle's
 * origin. That DPI comes from GetDpiForMonitor when shcore.dll provides it, otherwise from the
 * screen's device context, and otherwise it is 96.
 */
#include "WindowPlacement.h"

namespace WindowPlacement {

namespace {

// GetDpiForMonitor lives in shcore.dll (Windows 8.1 and later): looked up at run time so the
// program still starts on older systems.
using GetDpiForMonitorFunction = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
constexpr int effectiveDpi = 0; // MDT_EFFECTIVE_DPI

unsigned systemDpi()
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return DpiScale::defaultDpi;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // A reading of zero or less is not used; 96 is returned instead.
    return dpi > 0 ? static_cast<unsigned>(dpi) : DpiScale::defaultDpi;
}

} // namespace

unsigned monitorDpiAt(int x, int y)
{
    const POINT point{x, y};
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    if (!shcore)
        return systemDpi();
    unsigned dpi = 0;
    auto getDpiForMonitor =
        reinterpret_cast<GetDpiForMonitorFunction>(reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")));
    if (getDpiForMonitor && monitor) {
        UINT dpiX = 0;
        UINT dpiY = 0;
        if (SUCCEEDED(getDpiForMonitor(monitor, effectiveDpi, &dpiX, &dpiY)))
            dpi = dpiX;
    }
    FreeLibrary(shcore);
    // dpi stays 0 when the function is missing, no monitor was found or the call failed. For
    // example, a monitor at 144 DPI returns 144, which turns a logical width of 800 into 1200
    // pixels.
    return dpi > 0 ? dpi : systemDpi();
}

DpiScale::PixelRect physicalRect(DpiScale::PixelRect logical)
{
    return DpiScale::scaled(logical, monitorDpiAt(logical.x, logical.y));
}

bool placeWindow(HWND window, DpiScale::PixelRect logical)
{
    const DpiScale::PixelRect rect = physicalRect(logical);
    return SetWindowPos(window, nullptr, rect.x, rect.y, rect.width, rect.height, SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

} // namespace WindowPlacement
