#pragma once

#include "NorvoTheme.h"
#include "core/DeviceSettings.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The theme host: holds the light or dark mode for the whole application, hands the screens the
// matching colour set and the toolkit scheme, and keeps the user's theme choice (light, dark or
// follow the system) among the device's settings.
class ThemeHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDark READ isDark NOTIFY modeChanged)
    Q_PROPERTY(NorvoTheme colors READ colors NOTIFY modeChanged)
    Q_PROPERTY(ToolkitColorScheme scheme READ scheme NOTIFY modeChanged)
    // The toolkit's theme switch animation.
    Q_PROPERTY(int changeDuration READ changeDuration CONSTANT)
public:
    static constexpr const char *preferenceKey = DeviceSettings::themeKey;

    static ThemeHost &instance();
    static ThemeHost *create(QQmlEngine *, QJSEngine *);

    // Starts with the chosen mode, or `initial` (the platform's) when the choice is to follow the system.
    void initialise(NorvoTheme::Mode initial);

    NorvoTheme::Mode mode() const { return m_mode; }
    bool isDark() const { return m_mode == NorvoTheme::Mode::dark; }
    NorvoTheme colors() const { return NorvoTheme::of(m_mode); }
    ToolkitColorScheme scheme() const { return ToolkitColorScheme::of(m_mode); }
    int changeDuration() const { return 200; }

    // Switches the mode shown; the choice stays as it is.
    void setMode(NorvoTheme::Mode mode);

    // "system", "light" or "dark".
    QString choice() const { return DeviceSettings::instance().themeChoice(); }
    bool followsSystem() const { return choice() == QLatin1String("system"); }
    // Keeps the choice, switches to its mode (the platform's for "system") and posts a theme event
    // for it, so that the theme wrapper and its menu follow. False for an unknown choice.
    Q_INVOKABLE bool choose(const QString &choice);
    Q_INVOKABLE void setDark() { choose(QStringLiteral("dark")); }
    Q_INVOKABLE void setLight() { choose(QStringLiteral("light")); }

signals:
    void modeChanged();

private:
    ThemeHost() = default;
    NorvoTheme::Mode m_mode = NorvoTheme::Mode::light;
};
