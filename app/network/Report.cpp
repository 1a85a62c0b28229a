/*
 * Sends one analytics event per call on phone platforms, filling fixed fields around the caller's
 * trace, detail and extra text.
 */
#include "Report.h"

#include "core/Analytics.h"
#include "core/LoginManager.h"
#include "core/Platform.h"

void Report::trade(const QString &trace, const QString &detail, const QString &ext)
{
    // Other platforms return before the user id is read or any event is built.
    if (!Platform::instance().isPhone())
        return;
    // The user id goes out in the device_token field with a '#' appended, and `ext` goes in the
    // version field the same way.
    const QString userId = LoginManager::instance().getUserId();
    Analytics::event({
        {QStringLiteral("user_id"), 99},
        {QStringLiteral("device_token"), userId + QLatin1Char('#')},
        {QStringLiteral("cookie"), QStringLiteral("#")},
        {QStringLiteral("version"), ext + QLatin1Char('#')},
        {QStringLiteral("trace"), trace},
        {QStringLiteral("detail"), detail},
        {QStringLiteral("strategy"), QStringLiteral("norvo")},
        {QStringLiteral("product"), QStringLiteral("#")},
        {QStringLiteral("platform"), Platform::instance().operatingSystem()},
        {QStringLiteral("product_version"), QStringLiteral("1.0.0")},
    });
}
