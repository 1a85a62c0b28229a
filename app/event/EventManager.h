#pragma once

#include <QObject>
#include <QString>

// Two navigation operations that other screens call.
class EventManager : public QObject {
    Q_OBJECT
public:
    // Asks the home to show the prompts tab, then, 500 ms later (once the prompts screen exists),
    // asks the prompts screen to show its community tab.
    static void goCheckPromptCom();
    // Phones: opens the in-app web page. Elsewhere: hands the address to the system browser.
    static void goWebView(const QString &url, const QString &title);

private:
    EventManager() = default;
    static EventManager &_getInstance();
};
