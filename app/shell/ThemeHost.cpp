#include "ThemeHost.h"

#include "startup/CacheManager.h"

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

void ThemeHost::initialise(NorvoTheme::Mode initial)
{
    NorvoTheme::Mode mode = initial;
    if (PreferencesStore *prefs = CacheManager::instance().prefs()) {
        const QString kept = prefs->value(QLatin1String(preferenceKey));
        if (kept == QLatin1String("dark"))
            mode = NorvoTheme::Mode::dark;
        else if (kept == QLatin1String("light"))
            mode = NorvoTheme::Mode::light;
    }
    if (mode != m_mode) {
        m_mode = mode;
        emit modeChanged();
    }
}

void ThemeHost::setMode(NorvoTheme::Mode mode)
{
    if (PreferencesStore *prefs = CacheManager::instance().prefs())
        prefs->setValue(QLatin1String(preferenceKey),
                        mode == NorvoTheme::Mode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged();
}
