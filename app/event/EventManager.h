#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

// Two navigation operations that other screens call.
class EventManager : public QObject {
    Q_OBJECT
public:
    // Opens a named route with its parameters over the current screen.
    using RouteOpener = std::function<void(const QString &name, const QVariantMap &params)>;

    // The router hands in its push when it is made; before that no route can open (a warning says so).
    static void setRouteOpener(RouteOpener opener);

    // Asks the home to show the prompts tab, then, 500 ms later (once the prompts screen exists),
    // asks the prompts screen to show its community tab.
    static void goCheckPromptCom();
    // Phones: opens the in-app web page. Elsewhere: hands the address to the system browser.
    static void goWebView(const QString &url, const QString &title);

private:
    EventManager() = default;
    static EventManager &_getInstance();

    RouteOpener m_openRoute;
};
