#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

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

// One usage event: its entries in the order the SDK receives them.
using Event = QList<QPair<QString, QVariant>>;
// Hands an event to the platform SDK on Android and iOS; does nothing on other platforms.
void event(const Event &entries);
// The events handed over so far in this process (the stand-in SDK keeps them; tests read them).
const QList<Event> &sentEvents();

} // namespace Analytics
