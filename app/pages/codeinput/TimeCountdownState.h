#pragma once

#include "event/EventBus.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The re-send control: idle (0 seconds) it offers to send the code again; a start event on the
// event bus starts a 60-second countdown during which taps and further start events do nothing.
class TimeCountdownState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY remainingSecondsChanged)
    Q_PROPERTY(QString face READ face NOTIFY remainingSecondsChanged)
public:
    static constexpr int countdownSeconds = 60;

    explicit TimeCountdownState(QObject *parent = nullptr);
    ~TimeCountdownState() override;

    int remainingSeconds() const { return m_remaining; }
    bool isCounting() const { return m_ticker.isActive(); }
    // "N S" while counting, "" when idle (the face then shows the re-send text).
    QString face() const;

    // A tap on the control: asks for a re-send only when idle.
    Q_INVOKABLE void tap();
    // One tick of the ticker (public so tests need not wait a second per tick).
    void tick();

signals:
    void remainingSecondsChanged();
    void resendRequested();

private:
    void start();

    int m_remaining = 0;
    QTimer m_ticker;
    EventSubscription m_subscription;
};
