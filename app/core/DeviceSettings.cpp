/*
 * Keeps each device choice as text in the preferences store and checks it against a fixed list on
 * both read and write. A missing store or an unlisted stored value reads as the choice's default,
 * and setters refuse unlisted values. changed is emitted only when a stored value really changes,
 * and it refreshes every QML property at once.
 */
#include "DeviceSettings.h"

#include "CacheManager.h"

#include <QJSEngine>
#include <algorithm>

namespace {

// Indexed in step with textSizes (small, normal, large), so both arrays must keep that order and
// length.
constexpr int messageFontSizes[] = {13, 15, 18};
constexpr int codeFontSizes[] = {11, 13, 16};

} // namespace

DeviceSettings &DeviceSettings::instance()
{
    static DeviceSettings *settings = new DeviceSettings; // lives until the process ends
    return *settings;
}

DeviceSettings *DeviceSettings::create(QQmlEngine *, QJSEngine *)
{
    DeviceSettings *settings = &instance();
    // Without CppOwnership the QML engine could delete this process-lifetime object.
    QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
    return settings;
}

QStringList DeviceSettings::keptKeys()
{
    // Must name every key this class writes, including the list pane's, or CacheManager::clear
    // drops it at sign-out.
    return {QLatin1String(themeKey),     QLatin1String(languageKey),  QLatin1String(textSizeKey),
            QLatin1String(sendKeyKey),   QLatin1String(listWidthKey), QLatin1String(listCollapsedKey),
            QLatin1String(continueChatKey)};
}

const QStringList &DeviceSettings::themeChoices()
{
    static const QStringList choices{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
    return choices;
}

const QStringList &DeviceSettings::languageChoices()
{
    static const QStringList choices{QStringLiteral("system"), QStringLiteral("zh"), QStringLiteral("en")};
    return choices;
}

const QStringList &DeviceSettings::textSizes()
{
    static const QStringList sizes{QStringLiteral("small"), QStringLiteral("normal"), QStringLiteral("large")};
    return sizes;
}

const QStringList &DeviceSettings::sendKeys()
{
    static const QStringList keys{QStringLiteral("enter"), QStringLiteral("ctrlEnter")};
    return keys;
}

const QStringList &DeviceSettings::continueChoices()
{
    static const QStringList choices{QStringLiteral("off"), QStringLiteral("on")};
    return choices;
}

// The kept value when it is one of `known`, else `fallback`.
QString DeviceSettings::valueOf(const char *key, const QStringList &known, const QString &fallback) const
{
    const PreferencesStore *prefs = CacheManager::instance().prefs();
    // An unlisted stored value, such as "huge" for the text size, gives the fallback, as does a
    // missing store.
    const QString kept = prefs ? prefs->value(QLatin1String(key)) : QString();
    return known.contains(kept) ? kept : fallback;
}

bool DeviceSettings::store(const char *key, const QString &value, const QStringList &known)
{
    PreferencesStore *prefs = CacheManager::instance().prefs();
    // Refuses without touching the store when it is not loaded yet or the value is not listed.
    if (!prefs || !known.contains(value))
        return false;
    // Storing the value already kept emits nothing, so repeated setter calls cause no QML refresh.
    if (prefs->value(QLatin1String(key)) != value) {
        prefs->setValue(QLatin1String(key), value);
        emit changed();
    }
    return true;
}

QString DeviceSettings::themeChoice() const
{
    return valueOf(themeKey, themeChoices(), QStringLiteral("system"));
}

QString DeviceSettings::languageChoice() const
{
    return valueOf(languageKey, languageChoices(), QStringLiteral("system"));
}

QString DeviceSettings::textSize() const
{
    return valueOf(textSizeKey, textSizes(), QStringLiteral("normal"));
}

QString DeviceSettings::sendKey() const
{
    return valueOf(sendKeyKey, sendKeys(), QStringLiteral("enter"));
}

QString DeviceSettings::continueChat() const
{
    return valueOf(continueChatKey, continueChoices(), QStringLiteral("off"));
}

int DeviceSettings::messageFontSize() const
{
    // textSize always returns a listed value, so the index is 0 to 2; "large" gives 18.
    return messageFontSizes[textSizes().indexOf(textSize())];
}

int DeviceSettings::codeFontSize() const
{
    return codeFontSizes[textSizes().indexOf(textSize())];
}

bool DeviceSettings::setThemeChoice(const QString &choice)
{
    return store(themeKey, choice, themeChoices());
}

bool DeviceSettings::setLanguageChoice(const QString &choice)
{
    return store(languageKey, choice, languageChoices());
}

bool DeviceSettings::setTextSize(const QString &size)
{
    return store(textSizeKey, size, textSizes());
}

bool DeviceSettings::setSendKey(const QString &key)
{
    return store(sendKeyKey, key, sendKeys());
}

bool DeviceSettings::setContinueChat(const QString &choice)
{
    return store(continueChatKey, choice, continueChoices());
}

void DeviceSettings::stepTextSize(int step)
{
    // Clamped to the list's ends: from "large", a step of +1 stays at index 2, and setTextSize
    // then stores nothing new.
    const qsizetype next = std::clamp<qsizetype>(textSizes().indexOf(textSize()) + step, 0, textSizes().size() - 1);
    setTextSize(textSizes().at(next));
}

void DeviceSettings::growTextSize()
{
    stepTextSize(1);
}

void DeviceSettings::shrinkTextSize()
{
    stepTextSize(-1);
}

void DeviceSettings::resetTextSize()
{
    setTextSize(QStringLiteral("normal"));
}

bool DeviceSettings::sendsOnReturn(int modifiers) const
{
    Qt::KeyboardModifiers pressed(modifiers);
    pressed.setFlag(Qt::KeypadModifier, false); // the keypad's Enter counts as Return
    if (sendKey() == QLatin1String("ctrlEnter"))
        return pressed == Qt::ControlModifier;
    // With enter only an unmodified Return sends, so Shift+Return starts a new line.
    return pressed == Qt::NoModifier;
}

int DeviceSettings::listWidth() const
{
    const PreferencesStore *prefs = CacheManager::instance().prefs();
    // A missing or non-numeric value converts to 0, which reads as never dragged.
    return prefs ? prefs->value(QLatin1String(listWidthKey)).toInt() : 0;
}

void DeviceSettings::setListWidth(int width)
{
    // A width of 0 or below is not stored, so 0 keeps meaning never dragged; the pane setters emit
    // no changed signal.
    if (PreferencesStore *prefs = CacheManager::instance().prefs(); prefs && width > 0)
        prefs->setValue(QLatin1String(listWidthKey), QString::number(width));
}

bool DeviceSettings::listCollapsed() const
{
    const PreferencesStore *prefs = CacheManager::instance().prefs();
    // Any stored text other than "true" reads as expanded.
    return prefs && prefs->value(QLatin1String(listCollapsedKey)) == QLatin1String("true");
}

void DeviceSettings::setListCollapsed(bool collapsed)
{
    if (PreferencesStore *prefs = CacheManager::instance().prefs())
        prefs->setValue(QLatin1String(listCollapsedKey), collapsed ? QStringLiteral("true") : QStringLiteral("false"));
}
