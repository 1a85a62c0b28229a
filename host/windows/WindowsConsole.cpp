#include "WindowsConsole.h"

#include <windows.h>

#include <cstdio>
#include <iostream>

namespace WindowsConsole {

namespace {

bool hasTarget(DWORD stdHandle)
{
    const HANDLE handle = GetStdHandle(stdHandle);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

void attachToConsole()
{
    // A GUI program starts without usable standard streams unless they were redirected; a
    // redirected stream keeps its target.
    const bool outputRedirected = hasTarget(STD_OUTPUT_HANDLE);
    const bool errorRedirected = hasTarget(STD_ERROR_HANDLE);
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && !(IsDebuggerPresent() && AllocConsole()))
        return;
    FILE *stream = nullptr;
    if (!outputRedirected)
        freopen_s(&stream, "CONOUT$", "w", stdout);
    if (!errorRedirected)
        freopen_s(&stream, "CONOUT$", "w", stderr);
    std::ios::sync_with_stdio(); // the C++ streams follow the reopened C streams
}

} // namespace WindowsConsole
