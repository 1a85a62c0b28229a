#pragma once

#include <QUrl>
#include <functional>

// The system's URL opener (browser, mail program). Tests replace the opener so that nothing is
// launched on the machine that runs them.
namespace UrlLauncher {

// False when the platform could not open the address.
bool open(const QUrl &url);

// Replaces the opener until called again with an empty function (which restores the system's).
void setOpener(std::function<bool(const QUrl &)> opener);

} // namespace UrlLauncher
