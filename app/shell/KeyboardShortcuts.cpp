#include "KeyboardShortcuts.h"

#include "NorvoLocalManager.h"

#include <QJSEngine>

KeyboardShortcuts &KeyboardShortcuts::instance()
{
    static KeyboardShortcuts *shortcuts = new KeyboardShortcuts; // lives until the process ends
    return *shortcuts;
}

KeyboardShortcuts *KeyboardShortcuts::create(QQmlEngine *, QJSEngine *)
{
    KeyboardShortcuts *shortcuts = &instance();
    QJSEngine::setObjectOwnership(shortcuts, QJSEngine::CppOwnership);
    return shortcuts;
}

KeyboardShortcuts::KeyboardShortcuts()
{
    connect(&NorvoLocalManager::of(), &NorvoLocalManager::textsChanged, this, &KeyboardShortcuts::rowsChanged);
}

const QList<KeyboardShortcuts::Shortcut> &KeyboardShortcuts::all()
{
    static const QList<Shortcut> shortcuts{
        {"newChat", "shortcutNewChat", QKeySequence::New, {}},
        {"search", "shortcutSearch", QKeySequence::Find, {}},
        {"escape", "shortcutEscape", QKeySequence::Cancel, {}},
        {"copyReply", "shortcutCopyReply", QKeySequence::UnknownKey, {QStringLiteral("Ctrl+Shift+C")}},
        {"focusInput", "shortcutFocusInput", QKeySequence::UnknownKey, {QStringLiteral("Ctrl+L")}},
        {"nextChat", "shortcutNextChat", QKeySequence::NextChild, {QStringLiteral("Alt+Down")}},
        {"previousChat", "shortcutPreviousChat", QKeySequence::PreviousChild, {QStringLiteral("Alt+Up")}},
        {"textBigger", "shortcutTextBigger", QKeySequence::ZoomIn, {QStringLiteral("Ctrl+=")}},
        {"textSmaller", "shortcutTextSmaller", QKeySequence::ZoomOut, {}},
        {"textReset", "shortcutTextReset", QKeySequence::UnknownKey, {QStringLiteral("Ctrl+0")}},
        {"toggleList", "shortcutToggleList", QKeySequence::UnknownKey, {QStringLiteral("Ctrl+B")}},
        {"showShortcuts", "shortcutShowShortcuts", QKeySequence::UnknownKey, {QStringLiteral("Ctrl+/")}},
    };
    return shortcuts;
}

QList<QKeySequence> KeyboardShortcuts::keysOf(const Shortcut &shortcut)
{
    QList<QKeySequence> keys;
    if (shortcut.standardKey != QKeySequence::UnknownKey)
        keys = QKeySequence::keyBindings(shortcut.standardKey);
    for (const QString &extra : shortcut.extraKeys)
        keys.append(QKeySequence(extra, QKeySequence::PortableText));
    return keys;
}

QStringList KeyboardShortcuts::sequences(const QString &action) const
{
    QStringList texts;
    for (const Shortcut &shortcut : all()) {
        if (action == QLatin1String(shortcut.action)) {
            for (const QKeySequence &keys : keysOf(shortcut))
                texts.append(keys.toString(QKeySequence::PortableText));
        }
    }
    return texts;
}

QString KeyboardShortcuts::keysText(const QString &action) const
{
    for (const Shortcut &shortcut : all()) {
        const QList<QKeySequence> keys = keysOf(shortcut);
        if (action == QLatin1String(shortcut.action) && !keys.isEmpty())
            return keys.first().toString(QKeySequence::NativeText);
    }
    return {};
}

QVariantList KeyboardShortcuts::rows() const
{
    QVariantList list;
    for (const Shortcut &shortcut : all()) {
        // The platform's first key for a standard action (Qt lists more, such as Ctrl+F6 or the
        // Forward key beside Ctrl+Tab), then the project's own additions.
        QList<QKeySequence> listed;
        if (shortcut.standardKey != QKeySequence::UnknownKey)
            listed = QKeySequence::keyBindings(shortcut.standardKey).mid(0, 1);
        for (const QString &extra : shortcut.extraKeys)
            listed.append(QKeySequence(extra, QKeySequence::PortableText));
        QStringList shown;
        for (const QKeySequence &keys : std::as_const(listed)) {
            // Qt names Shift+Tab "Backtab"; the panel writes the keys as they are pressed.
            QString text = keys.toString(QKeySequence::NativeText);
            text.replace(QLatin1String("Backtab"), QLatin1String("Tab"));
            if (!shown.contains(text))
                shown.append(text);
        }
        list.append(QVariantMap{{QStringLiteral("action"), QLatin1String(shortcut.action)},
                                {QStringLiteral("keys"), shown.join(QStringLiteral("  /  "))},
                                {QStringLiteral("label"), NorvoLocalManager::of().text(QLatin1String(shortcut.labelKey))}});
    }
    return list;
}
