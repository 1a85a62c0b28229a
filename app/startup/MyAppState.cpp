#include "MyAppState.h"

#include "core/LanguageCode.h"
#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "shell/ThemeHost.h"

MyAppState::MyAppState(QObject *parent)
    : QObject(parent)
    , m_savedThemeIsDark(Platform::instance().brightness() == Platform::Brightness::dark)
{
    // The theme host starts from this mode (or the one the user chose earlier).
    ThemeHost::instance().initialise(m_savedThemeIsDark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light);
    // The root application does not switch the theme itself: ThemePage hears the event. A theme
    // the user chose (light or dark) holds; only "follow the system" follows the platform.
    connect(&Platform::instance(), &Platform::brightnessChanged, this, [](Platform::Brightness brightness) {
        if (ThemeHost::instance().followsSystem())
            EventBusUtil::getInstance().post(ThemeEvent(brightness == Platform::Brightness::dark));
    });
}

void MyAppState::resolveLanguageCode()
{
    LanguageCode::setFromPlatform();
}
