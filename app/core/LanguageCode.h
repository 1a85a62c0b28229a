#pragma once

#include <QString>
#include <optional>

// The process-wide language code sent to the service as the `languageCode` header.
namespace LanguageCode {

// The current value: "zh" until the root application resolves the platform locale.
QString current();
void set(const QString &code);
// Sets the value from the platform's preferred locale.
void setFromPlatform();

// The language subtag of a locale name ("en_US", "iw-IL"), with deprecated subtags replaced by
// their current ones; "zh" when there is no locale.
QString fromLocale(const std::optional<QString> &locale);

// Replaces a deprecated language subtag ("iw") by its preferred value ("he"); others unchanged.
QString canonicalLanguageSubtag(const QString &subtag);

} // namespace LanguageCode
