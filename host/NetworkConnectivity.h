#pragma once

#include <QNetworkInformation>

// The host's network connectivity service: the system's reachability through Qt's
// network-information backend. Registering the service makes it answer; its backend is loaded at
// the first question, because loading it maps the backends' D-Bus and GLib/GIO libraries and
// nothing asks for reachability while the program starts.
namespace NetworkConnectivity {

// Makes the service available; loads nothing.
void registerService();

// The system's reachability. The first question after registration loads the backend; Unknown
// before registration or when no backend can be loaded.
QNetworkInformation::Reachability reachability();

} // namespace NetworkConnectivity
