#pragma once

#include <QString>

// Usage analytics. Phones report through their platform SDK; this layer stands in for it, so the
// desktop builds touch no analytics component at all.
namespace Analytics {

struct Configuration {
    QString androidKey;
    QString iosKey;
    QString channel;
};

// Initialises analytics on Android and iOS; returns whether it did.
bool initialiseForPlatform();
// The values the last initialisation used (empty until then).
const Configuration &configuration();

} // namespace Analytics
