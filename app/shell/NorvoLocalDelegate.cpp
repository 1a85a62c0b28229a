#include "NorvoLocalDelegate.h"

#include "NorvoLocalManager.h"
#include "core/LanguageCode.h"

NorvoLocalDelegate &NorvoLocalDelegate::delegate()
{
    static NorvoLocalDelegate instance;
    return instance;
}

const QStringList &NorvoLocalDelegate::supportedLanguages()
{
    static const QStringList languages = {QStringLiteral("zh"), QStringLiteral("en")};
    return languages;
}

bool NorvoLocalDelegate::isSupported(const QString &localeName) const
{
    return supportedLanguages().contains(LanguageCode::fromLocale(localeName));
}

QString NorvoLocalDelegate::resolveLanguage(const QStringList &preferredLocales)
{
    for (const QString &locale : preferredLocales) {
        if (locale.isEmpty())
            continue;
        const QString language = LanguageCode::fromLocale(locale);
        if (supportedLanguages().contains(language))
            return language;
    }
    return supportedLanguages().first();
}

NorvoLocalManager *NorvoLocalDelegate::load(const QStringList &preferredLocales, QString *error)
{
    NorvoLocalManager &manager = NorvoLocalManager::of();
    if (!NorvoLocalManager::loadLocalValues(NorvoLocalManager::assetFile(), error))
        return nullptr;
    manager.setLanguageCode(resolveLanguage(preferredLocales));
    return &manager;
}
