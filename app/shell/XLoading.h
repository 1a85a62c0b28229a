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
public:
    static XLoading &instance();
    static XLoading *create(QQmlEngine *, QJSEngine *);

    static void show();
    static void hide();
    static bool isShowing() { return instance().m_shown; }
    bool isShown() const { return m_shown; }
    Q_INVOKABLE void showIndicator() { show(); }
    Q_INVOKABLE void hideIndicator() { hide(); }

    // The system back action while the indicator is up: on Android it hides the indicator. True
    // when the action was used.
    Q_INVOKABLE bool handleBack();

signals:
    void shownChanged();

private:
    XLoading() = default;
    bool m_shown = false;
};
