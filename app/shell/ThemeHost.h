#pragma once

#include "NorvoTheme.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The theme host: holds the light or dark mode for the whole application, hands the screens the
// matching colour set and the toolkit scheme, and keeps the chosen mode in the preferences store.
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
    static constexpr char preferenceKey[] = "theme_mode";

    static ThemeHost &instance();
    static ThemeHost *create(QQmlEngine *, QJSEngine *);

    // Starts with the mode kept in the preferences store, or `initial` when none is kept.
    void initialise(NorvoTheme::Mode initial);

    NorvoTheme::Mode mode() const { return m_mode; }
    bool isDark() const { return m_mode == NorvoTheme::Mode::dark; }
    NorvoTheme colors() const { return NorvoTheme::of(m_mode); }
    ToolkitColorScheme scheme() const { return ToolkitColorScheme::of(m_mode); }
    int changeDuration() const { return 200; }

    // Switches the mode and keeps it in the preferences store.
    void setMode(NorvoTheme::Mode mode);
    Q_INVOKABLE void setDark() { setMode(NorvoTheme::Mode::dark); }
    Q_INVOKABLE void setLight() { setMode(NorvoTheme::Mode::light); }

signals:
    void modeChanged();

private:
    ThemeHost() = default;
    NorvoTheme::Mode m_mode = NorvoTheme::Mode::light;
};
