#include "TimeCountdownState.h"

#include "event/AppEvents.h"

TimeCountdownState::TimeCountdownState(QObject *parent) : QObject(parent)
{
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &TimeCountdownState::tick);
    m_subscription = EventBusUtil::getInstance().on<TimeStartEvent>(this, [this](const TimeStartEvent &) { start(); });
}

TimeCountdownState::~TimeCountdownState()
{
    m_subscription.cancel();
    m_ticker.stop();
}

QString TimeCountdownState::face() const
{
    return m_remaining >= 1 ? QString::number(m_remaining) + QStringLiteral(" S") : QString();
}

void TimeCountdownState::tap()
{
    if (m_remaining == 0)
        emit resendRequested();
}

void TimeCountdownState::start()
{
    if (m_remaining != 0)
        return; // a countdown is running
    m_remaining = countdownSeconds;
    emit remainingSecondsChanged();
    m_ticker.start();
}

void TimeCountdownState::tick()
{
    if (m_remaining > 0) {
        --m_remaining;
        emit remainingSecondsChanged();
    } else {
        m_ticker.stop();
    }
}
