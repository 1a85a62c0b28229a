#pragma once

#include <QObject>
#include <QTimer>

// The application's returns to the foreground, the moment the shown screen refreshes. Qt reports
// the application active while one of its windows holds the focus and inactive while none does,
// so focus changes (the focus passing between windows, a system menu or another program taking it
// for a moment) can flip the state several times in a row. A return to active after a time away
// is one activation: `resumed` is told once for it, after the state has settled on active (at the
// next turn of the event loop), never once per flip.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    static AppLifecycle &instance();

signals:
    void resumed();

private:
    AppLifecycle();
    void stateChanged(Qt::ApplicationState state);
    void settled();

    bool m_away = false;
    QTimer m_settle;
};
