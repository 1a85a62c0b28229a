#pragma once

#include <QString>
#include <QStringList>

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
    // The catalogue language for the device's preferred locales (most preferred first): the
    // language of the first one the catalogue has, otherwise "zh" (also when there are none).
    static QString resolveLanguage(const QStringList &preferredLocales);

    // Reloads the catalogue and switches the manager to the language for these locales. Null when
    // the catalogue cannot be loaded; `error` tells why.
    NorvoLocalManager *load(const QStringList &preferredLocales, QString *error = nullptr);
    NorvoLocalManager *load(const QString &localeName, QString *error = nullptr)
    {
        return load(QStringList{localeName}, error);
    }

private:
    NorvoLocalDelegate() = default;
};
