#include "ThemeHost.h"

#include "core/Platform.h"
#include "event/AppEvents.h"
#include "event/EventBus.h"

#include <QJSEngine>

ThemeHost &ThemeHost::instance()
{
    static ThemeHost *host = new ThemeHost; // lives until the process ends
    return *host;
}

ThemeHost *ThemeHost::create(QQmlEngine *, QJSEngine *)
{
    ThemeHost *host = &instance();
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

namespace {

NorvoTheme::Mode modeOf(const QString &choice, NorvoTheme::Mode system)
{
    if (choice == QLatin1String("dark"))
        return NorvoTheme::Mode::dark;
    if (choice == QLatin1String("light"))
        return NorvoTheme::Mode::light;
    return system;
}

} // namespace

void ThemeHost::initialise(NorvoTheme::Mode initial)
{
    setMode(modeOf(choice(), initial));
}

void ThemeHost::setMode(NorvoTheme::Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged();
}

bool ThemeHost::choose(const QString &choice)
{
    if (!DeviceSettings::instance().setThemeChoice(choice))
        return false;
    const NorvoTheme::Mode system =
        Platform::instance().brightness() == Platform::Brightness::dark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light;
    const NorvoTheme::Mode mode = modeOf(choice, system);
    setMode(mode);
    EventBusUtil::getInstance().post(ThemeEvent(mode == NorvoTheme::Mode::dark));
    return true;
}
