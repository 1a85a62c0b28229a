#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class NorvoLocalManager;

// Plugs the text catalogue into the application: which languages it has, which one a device
// locale gets, and loading the texts for it.
class NorvoLocalDelegate {
public:
    static NorvoLocalDelegate &delegate();

    // "zh" then "en": the first is the fallback.
    static const QStringList &supportedLanguages();
    // True for a locale whose language (after replacing deprecated subtags) is "zh" or "en".
    bool isSupported(const QString &localeName) const;
    // The catalogue language for the device's preferred locale: its language when supported,
    // otherwise "zh" (also when the device reports none).
    static QString resolveLanguage(const std::optional<QString> &preferredLocale);

    // Reloads the catalogue and switches the manager to the locale's language. Null when the
    // catalogue cannot be loaded; `error` tells why.
    NorvoLocalManager *load(const QString &localeName, QString *error = nullptr);

private:
    NorvoLocalDelegate() = default;
};
