#include "SplashScreenState.h"

#include "DatabaseNotice.h"
#include "XRouter.h"
#include "core/SessionLaunch.h"

#include <QPointer>
#include <QTimer>

SplashScreenState::SplashScreenState(QObject *parent) : QObject(parent) {}

void SplashScreenState::setTimes(int minimumMs, int maximumMs)
{
    m_minimumMs = minimumMs;
    m_maximumMs = maximumMs;
}

void SplashScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    // The timers are never cancelled; a late one finds `navigated` set and does nothing.
    QTimer::singleShot(m_minimumMs, this, [this] {
        m_minimumReached = true;
        goNextPage();
    });
    QTimer::singleShot(m_maximumMs, this, [this] {
        m_maximumReached = true;
        goNextPage();
    });
    doStartLaunch();
}

void SplashScreenState::doStartLaunch()
{
    QPointer<SplashScreenState> self(this);
    SessionLaunch::start([self] {
        if (!self)
            return; // the screen has gone; what the session needed is stored all the same
        self->m_startupFinished = true;
        self->goNextPage();
    });
}

void SplashScreenState::goNextPage()
{
    if (m_navigated || !m_minimumReached || !(m_startupFinished || m_maximumReached))
        return;
    m_navigated = true;
    emit navigatedChanged();
    XRouter::router().go(QStringLiteral("home"));
    DatabaseNotice::showIfUnusable();
}
