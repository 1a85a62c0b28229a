#include "NorvoLocalManager.h"

#include <QFile>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

QHash<QString, QHash<QString, QString>> &loaded()
{
    static QHash<QString, QHash<QString, QString>> values;
    return values;
}

const QSet<QString> &tolerantKeys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> set;
#define NORVO_TOLERANT(key, tolerant) \
    if (tolerant) \
        set.insert(QStringLiteral(#key));
        NORVO_CATALOGUE_KEYS(NORVO_TOLERANT)
#undef NORVO_TOLERANT
        return set;
    }();
    return keys;
}

} // namespace

QString NorvoLocalManager::assetFile()
{
    return QStringLiteral(":/packages/assets/localizations/localizations_values.json");
}

NorvoLocalManager::NorvoLocalManager() = default;

NorvoLocalManager &NorvoLocalManager::of()
{
    static NorvoLocalManager *manager = new NorvoLocalManager; // lives until the process ends
    return *manager;
}

NorvoLocalManager *NorvoLocalManager::create(QQmlEngine *, QJSEngine *)
{
    NorvoLocalManager *instance = &of();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

bool NorvoLocalManager::loadLocalValues(const QString &file, QString *error)
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the text catalogue %1").arg(file));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("the text catalogue is not a JSON object"));

    QHash<QString, QHash<QString, QString>> values;
    const QJsonObject languages = document.object();
    for (auto language = languages.begin(); language != languages.end(); ++language) {
        if (!language.value().isObject())
            return fail(QStringLiteral("the texts of language %1 are not an object").arg(language.key()));
        QHash<QString, QString> &table = values[language.key()];
        const QJsonObject texts = language.value().toObject();
        for (auto text = texts.begin(); text != texts.end(); ++text) {
            if (!text.value().isString())
                return fail(QStringLiteral("the text %1 of language %2 is not a string").arg(text.key(), language.key()));
            table.insert(text.key(), text.value().toString());
        }
    }
    loaded() = std::move(values);
    of().textsChanged();
    return true;
}

const QHash<QString, QHash<QString, QString>> &NorvoLocalManager::catalogue()
{
    return loaded();
}

void NorvoLocalManager::setLanguageCode(const QString &code)
{
    if (code == m_languageCode)
        return;
    m_languageCode = code;
    emit textsChanged();
}

QString NorvoLocalManager::text(const QString &key) const
{
    const auto language = loaded().constFind(m_languageCode);
    if (language == loaded().constEnd())
        return {};
    const auto found = language->constFind(key);
    if (found != language->constEnd())
        return *found;
    return tolerantKeys().contains(key) ? QString() : key;
}

#define NORVO_DEFINE_ACCESSOR(key, tolerant) \
    QString NorvoLocalManager::key() const \
    { \
        return text(QStringLiteral(#key)); \
    }
NORVO_CATALOGUE_KEYS(NORVO_DEFINE_ACCESSOR)
#undef NORVO_DEFINE_ACCESSOR
