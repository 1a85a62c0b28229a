#pragma once

#include <QString>

// The device's language choice (follow the system, Chinese or English) applied to the texts on
// screen and to the language code that requests carry.
namespace LanguageChoice {

// Applies the kept choice: at start, after the catalogue is loaded, and after every change.
void apply();

// Keeps `choice` ("system", "zh" or "en") and applies it at once. False for an unknown choice.
bool choose(const QString &choice);

} // namespace LanguageChoice
