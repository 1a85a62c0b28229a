#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The blocking loading indicator, one for the whole application. A second `show` while it is up
// does nothing, and one `hide` closes it whatever screen showed it.
class XLoading : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    // Whether the indicator has ever had to be drawn: it was still shown when the event loop came
    // back after a `show`. A screen that shows and hides it within one piece of work (a chat
    // reading its stored messages) draws nothing, and the indicator (an animation player with a
    // rendering thread of its own) need not be built for it. Once true, it stays true.
    Q_PROPERTY(bool needed READ isNeeded NOTIFY neededChanged)
public:
    static XLoading &instance();
    static XLoading *create(QQmlEngine *, QJSEngine *);

    static void show();
    static void hide();
    static bool isShowing() { return instance().m_shown; }
    bool isShown() const { return m_shown; }
    bool isNeeded() const { return m_needed; }
    Q_INVOKABLE void showIndicator() { show(); }
    Q_INVOKABLE void hideIndicator() { hide(); }

    // The system back action while the indicator is up: on Android it hides the indicator. True
    // when the action was used.
    Q_INVOKABLE bool handleBack();

signals:
    void shownChanged();
    void neededChanged();

private:
    XLoading() = default;
    void markNeededIfStillShown();

    bool m_shown = false;
    bool m_needed = false;
};
