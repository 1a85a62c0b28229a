#include "LanguageChoice.h"

#include "NorvoLocalDelegate.h"
#include "NorvoLocalManager.h"
#include "startup/DeviceSettings.h"
#include "startup/LanguageCode.h"
#include "startup/MyAppState.h"
#include "startup/Platform.h"

namespace LanguageChoice {

void apply()
{
    const QString choice = DeviceSettings::instance().languageChoice();
    if (choice == QLatin1String("system")) {
        // The platform's language, resolved as at start: its own subtag for the requests, the
        // catalogue's match for the texts.
        MyAppState::resolveLanguageCode();
        NorvoLocalManager::of().setLanguageCode(
            NorvoLocalDelegate::resolveLanguage(Platform::instance().preferredLocales()));
        return;
    }
    LanguageCode::set(choice);
    NorvoLocalManager::of().setLanguageCode(choice);
}

bool choose(const QString &choice)
{
    if (!DeviceSettings::instance().setLanguageChoice(choice))
        return false;
    apply();
    return true;
}

} // namespace LanguageChoice
