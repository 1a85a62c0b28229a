#include "LanguageChoice.h"

#include "NorvoLocalDelegate.h"
#include "NorvoLocalManager.h"
#include "core/DeviceSettings.h"
#include "core/LanguageCode.h"
#include "core/Platform.h"

namespace LanguageChoice {

void apply()
{
    const QString choice = DeviceSettings::instance().languageChoice();
    if (choice == QLatin1String("system")) {
        // The platform's language, resolved as at start: its own subtag for the requests, the
        // catalogue's match for the texts.
        LanguageCode::setFromPlatform();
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
