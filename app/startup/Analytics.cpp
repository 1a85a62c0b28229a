#include "Analytics.h"

#include "AppSettings.h"
#include "Platform.h"

namespace {
Analytics::Configuration &storedConfiguration()
{
    static Analytics::Configuration configuration;
    return configuration;
}
} // namespace

namespace Analytics {

bool initialiseForPlatform()
{
    if (!Platform::instance().isPhone())
        return false;
    storedConfiguration() = {AppSettings::analyticsAndroidKey(), AppSettings::analyticsIosKey(),
                             QStringLiteral("norvo")};
    return true;
}

const Configuration &configuration()
{
    return storedConfiguration();
}

} // namespace Analytics
