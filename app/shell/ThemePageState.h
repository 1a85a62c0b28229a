#pragma once

#include "event/EventBus.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The wrapper around the whole application that applies theme events to the theme host.
class ThemePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isDark READ isDark NOTIFY isDarkChanged)
public:
    explicit ThemePageState(QObject *parent = nullptr);
    bool isDark() const { return m_isDark; }

signals:
    void isDarkChanged();

private:
    void onThemeEvent(bool isDark);
    bool m_isDark = false;
    EventSubscription m_subscription;
};
