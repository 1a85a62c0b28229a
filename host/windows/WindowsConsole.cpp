#include "WindowsConsole.h"

#include <windows.h>

#include <cstdio>
#include <iostream>

namespace WindowsConsole {

namespace {

bool isRedirected(DWORD stdHandle)
{
    const HANDLE handle = GetStdHandle(stdHandle);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void reopenOntoConsole(bool keepRedirected)
{
    FILE *stream = nullptr;
    if (!keepRedirected || !isRedirected(STD_OUTPUT_HANDLE))
        freopen_s(&stream, "CONOUT$", "w", stdout);
    if (!keepRedirected || !isRedirected(STD_ERROR_HANDLE))
        freopen_s(&stream, "CONOUT$", "w", stderr);
    std::ios::sync_with_stdio(); // the C++ streams follow the reopened C streams
}

} // namespace

void attachToConsole()
{
    // A GUI program has no console of its own; a redirected stream keeps its target.
    const bool outputRedirected = isRedirected(STD_OUTPUT_HANDLE) && isRedirected(STD_ERROR_HANDLE);
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!outputRedirected)
            reopenOntoConsole(true);
        return;
    }
    if (IsDebuggerPresent() && AllocConsole())
        reopenOntoConsole(false);
}

} // namespace WindowsConsole
