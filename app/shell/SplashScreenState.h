#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The start-up screen's logic: start the session's start-up requests (SessionLaunch); then leave
// for "home" exactly once, no sooner than the minimum time and no later than the maximum time
// after creation.
class SplashScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool navigated READ navigated NOTIFY navigatedChanged)
public:
    explicit SplashScreenState(QObject *parent = nullptr);

    // Tests shorten or lengthen the waits before start().
    void setTimes(int minimumMs, int maximumMs);
    // Starts both timers and the requests (the screen's creation).
    Q_INVOKABLE void start();

    bool navigated() const { return m_navigated; }

    void doStartLaunch();
    void goNextPage();

signals:
    void navigatedChanged();

private:
    int m_minimumMs = 1600;
    int m_maximumMs = 5000;
    bool m_started = false;
    bool m_navigated = false;
    bool m_minimumReached = false;
    bool m_maximumReached = false;
    bool m_startupFinished = false;
};
