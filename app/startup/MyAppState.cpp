#include "MyAppState.h"

#include "LanguageCode.h"

MyAppState::MyAppState(QObject *parent)
    : QObject(parent)
    , m_savedThemeIsDark(Platform::instance().brightness() == Platform::Brightness::dark)
{
    connect(&Platform::instance(), &Platform::brightnessChanged, this, [this](Platform::Brightness brightness) {
        emit themeEvent(brightness == Platform::Brightness::dark);
    });
}

void MyAppState::resolveLanguageCode()
{
    LanguageCode::set(LanguageCode::fromLocale(Platform::instance().preferredLocale()));
}
