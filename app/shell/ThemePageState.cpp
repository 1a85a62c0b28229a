#include "ThemePageState.h"

#include "ThemeHost.h"
#include "event/AppEvents.h"

ThemePageState::ThemePageState(QObject *parent)
    : QObject(parent)
    // Starts from the mode the theme host shows, which may be a mode kept from an earlier run.
    , m_isDark(ThemeHost::instance().isDark())
{
    m_subscription = EventBusUtil::getInstance().on<ThemeEvent>(
        this, [this](const ThemeEvent &event) { onThemeEvent(event.isDark); });
}

void ThemePageState::onThemeEvent(bool isDark)
{
    if (isDark != m_isDark) {
        m_isDark = isDark;
        emit isDarkChanged();
    }
    ThemeHost::instance().setMode(isDark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light);
}
