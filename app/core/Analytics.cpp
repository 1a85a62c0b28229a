/*
 * Keeps the analytics configuration and events in function-local statics that are filled only on
 * phones. Elsewhere initialisation returns false and events are dropped, so both stay empty.
 */
#include "Analytics.h"

#include "AppSettings.h"
#include "Platform.h"

namespace {
Analytics::Configuration &storedConfiguration()
{
    static Analytics::Configuration configuration;
    return configuration;
}
QList<Analytics::Event> &storedEvents()
{
    static QList<Analytics::Event> events;
    return events;
}
} // namespace

namespace Analytics {

bool initialiseForPlatform()
{
    if (!Platform::instance().isPhone())
        return false;
    // The channel is a fixed value kept beside the two build-time platform keys.
    storedConfiguration() = {AppSettings::analyticsAndroidKey(), AppSettings::analyticsIosKey(),
                             QStringLiteral("norvo")};
    return true;
}

const Configuration &configuration()
{
    return storedConfiguration();
}

void event(const Event &entries)
{
    if (!Platform::instance().isPhone())
        return;
    storedEvents().append(entries);
}

const QList<Event> &sentEvents()
{
    return storedEvents();
}

} // namespace Analytics
