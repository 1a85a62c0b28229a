#pragma once

#include <QStringList>

class QQmlApplicationEngine;

namespace app {

// The entry point of `app`, called by the host once the application object exists. Runs the
// start-up order and attaches the user interface. False when start-up had to stop.
bool main(const QStringList &arguments);

// The one engine of the process (null before `main`).
QQmlApplicationEngine *engine();

} // namespace app
