#include "NorvoLocalDelegate.h"

#include "NorvoLocalManager.h"
#include "startup/LanguageCode.h"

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

QString NorvoLocalDelegate::resolveLanguage(const std::optional<QString> &preferredLocale)
{
    const QString language = LanguageCode::fromLocale(preferredLocale);
    return supportedLanguages().contains(language) ? language : supportedLanguages().first();
}

NorvoLocalManager *NorvoLocalDelegate::load(const QString &localeName, QString *error)
{
    NorvoLocalManager &manager = NorvoLocalManager::of();
    if (!NorvoLocalManager::loadLocalValues(NorvoLocalManager::assetFile(), error))
        return nullptr;
    manager.setLanguageCode(resolveLanguage(localeName));
    return &manager;
}
