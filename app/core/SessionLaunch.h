#pragma once

#include <functional>

// The requests of a start: the service configuration and, for a stored sign-in, a prompt
// synchronisation and the user information. They belong to the session, not to the screen that
// starts them: a reply that arrives after the splash screen has gone home is still stored and its
// follow-ups still run, so a slow start does not leave an own-key user on service tokens.
namespace SessionLaunch {

// Starts the requests. `finished` runs once, later on the UI thread, when the configuration has
// answered and, for a stored sign-in, the user information too (well or badly).
void start(std::function<void()> finished);

} // namespace SessionLaunch
