#include "NetworkConnectivity.h"

namespace NetworkConnectivity {
namespace {

bool registered = false;

} // namespace

void registerService()
{
    registered = true;
}

QNetworkInformation::Reachability reachability()
{
    if (!registered)
        return QNetworkInformation::Reachability::Unknown;
    // Loading is tried once: without a backend the program simply has no reachability.
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    return loaded ? QNetworkInformation::instance()->reachability() : QNetworkInformation::Reachability::Unknown;
}

} // namespace NetworkConnectivity
