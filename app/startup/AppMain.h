#pragma once

#include <QStringList>

class QQmlApplicationEngine;

namespace app {

// The entry point of `app`, called by the host once the application object exists. Runs the
// start-up order and attaches the user interface. False when start-up had to stop; then
// startupErrors() says why.
bool main(const QStringList &arguments);

// Why `main` stopped: its own reason and the engine's errors (file, line and text each), in the
// order they came. Diagnostic printing is off, so the host prints these itself.
QStringList startupErrors();

// The one engine of the process (null before `main`).
QQmlApplicationEngine *engine();

} // namespace app
