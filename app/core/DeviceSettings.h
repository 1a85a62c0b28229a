#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The device's own display and input choices: theme, language, message text size, send key and
// the desktop home's list pane. They live in the preferences store under keys of their own and
// stay there at sign-out: they belong to the device, not to the account. Reads see the store as
// it is, so a new process (or a reloaded store) shows what was chosen before.
class DeviceSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "system", "light" or "dark".
    Q_PROPERTY(QString themeChoice READ themeChoice NOTIFY changed)
    // "system", "zh" or "en".
    Q_PROPERTY(QString languageChoice READ languageChoice NOTIFY changed)
    // "small", "normal" or "large".
    Q_PROPERTY(QString textSize READ textSize NOTIFY changed)
    // "enter" (Shift+Enter starts a new line) or "ctrlEnter" (Enter starts a new line).
    Q_PROPERTY(QString sendKey READ sendKey NOTIFY changed)
    // "off" (a reopened chat starts its context afresh) or "on" (a reopened chat continues from
    // its newest stored questions and replies).
    Q_PROPERTY(QString continueChat READ continueChat NOTIFY changed)
    // The pixel sizes of message text and of code in messages for the chosen text size.
    Q_PROPERTY(int messageFontSize READ messageFontSize NOTIFY changed)
    Q_PROPERTY(int codeFontSize READ codeFontSize NOTIFY changed)
public:
    static constexpr char themeKey[] = "theme_choice";
    static constexpr char languageKey[] = "language_choice";
    static constexpr char textSizeKey[] = "message_text_size";
    static constexpr char sendKeyKey[] = "send_key";
    static constexpr char continueChatKey[] = "continue_after_reopen";
    static constexpr char listWidthKey[] = "home_list_width";
    static constexpr char listCollapsedKey[] = "home_list_collapsed";

    static DeviceSettings &instance();
    static DeviceSettings *create(QQmlEngine *, QJSEngine *);

    // The keys that sign-out leaves in the preferences store.
    static QStringList keptKeys();

    static const QStringList &themeChoices();
    static const QStringList &languageChoices();
    static const QStringList &textSizes();
    static const QStringList &sendKeys();
    static const QStringList &continueChoices();

    QString themeChoice() const;
    QString languageChoice() const;
    QString textSize() const;
    QString sendKey() const;
    QString continueChat() const;
    bool continuesAfterReopen() const { return continueChat() == QLatin1String("on"); }
    int messageFontSize() const;
    int codeFontSize() const;

    // Each setter keeps a known value and reports whether it was one; an unknown value is ignored.
    bool setThemeChoice(const QString &choice);
    bool setLanguageChoice(const QString &choice);
    Q_INVOKABLE bool setTextSize(const QString &size);
    Q_INVOKABLE bool setSendKey(const QString &key);
    Q_INVOKABLE bool setContinueChat(const QString &choice);

    // One text size step up or down (stopping at the ends), or back to normal.
    Q_INVOKABLE void growTextSize();
    Q_INVOKABLE void shrinkTextSize();
    Q_INVOKABLE void resetTextSize();

    // Whether Return (or Enter) with these keyboard modifiers sends the message being typed;
    // otherwise it starts a new line.
    Q_INVOKABLE bool sendsOnReturn(int modifiers) const;

    // The desktop home's list pane: its width as last dragged (0 when never), and whether the
    // user collapsed it to the rail.
    int listWidth() const;
    void setListWidth(int width);
    bool listCollapsed() const;
    void setListCollapsed(bool collapsed);

signals:
    void changed();

private:
    DeviceSettings() = default;
    QString valueOf(const char *key, const QStringList &known, const QString &fallback) const;
    bool store(const char *key, const QString &value, const QStringList &known);
    void stepTextSize(int step);
};
