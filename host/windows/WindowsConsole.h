#pragma once

// Standard output and error of the program on Windows.
namespace WindowsConsole {

// Attaches to the console of the parent process (started from a command prompt). Without one,
// and only while a debugger is attached, creates a console. Either way standard output and
// standard error are connected to it, unless they were already redirected elsewhere.
void attachToConsole();

} // namespace WindowsConsole
