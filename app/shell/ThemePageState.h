#pragma once

#include "event/EventBus.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The wrapper around the whole application: applies theme events to the theme host and, on macOS
// and Linux, offers the "Tools" menu (theme toggle and quit). On Windows and phones there is no menu.
class ThemePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isDark READ isDark NOTIFY isDarkChanged)
    // Whether this platform gets the "Tools" menu at all.
    Q_PROPERTY(bool hasMenu READ hasMenu CONSTANT)
    // Whether the menu goes to the platform's own menu bar (macOS, a Linux desktop with a global
    // menu bar); otherwise the view shows it in a bar at the top of the window.
    Q_PROPERTY(bool usesNativeMenuBar READ usesNativeMenuBar CONSTANT)
    Q_PROPERTY(QString toolsMenuLabel READ toolsMenuLabel CONSTANT)
    Q_PROPERTY(QString themeToggleLabel READ themeToggleLabel NOTIFY isDarkChanged)
    Q_PROPERTY(QString quitLabel READ quitLabel CONSTANT)
public:
    explicit ThemePageState(QObject *parent = nullptr);
    bool isDark() const { return m_isDark; }

    bool hasMenu() const { return m_hasMenu; }
    bool usesNativeMenuBar() const { return m_usesNativeMenuBar; }
    QString toolsMenuLabel() const { return QStringLiteral("Tools"); }
    // Names the theme the toggle switches to.
    QString themeToggleLabel() const;
    QString quitLabel() const { return QStringLiteral("Quit"); }

    // The menu's theme toggle: posts a theme event for the other theme.
    Q_INVOKABLE void toggleTheme();
    // The menu's quit command: asks the platform to close the application.
    Q_INVOKABLE void quit();

    // Replaces what quit() does until called again with an empty function (tests).
    static void setQuitHandler(std::function<void()> handler);
    // True when the desktop offers a global menu bar that Qt's platform menu bar can fill.
    static bool platformHasMenuBar(const QString &operatingSystem);

signals:
    void isDarkChanged();

private:
    void onThemeEvent(bool isDark);
    bool m_isDark = false;
    bool m_hasMenu = false;
    bool m_usesNativeMenuBar = false;
    EventSubscription m_subscription;
};
