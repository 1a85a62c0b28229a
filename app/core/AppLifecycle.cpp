#include "AppLifecycle.h"

#include <QGuiApplication>

AppLifecycle &AppLifecycle::instance()
{
    static AppLifecycle *lifecycle = new AppLifecycle; // lives until the process ends
    return *lifecycle;
}

AppLifecycle::AppLifecycle()
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &AppLifecycle::settled);
    // Only a GUI application has an application state.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_away = QGuiApplication::applicationState() != Qt::ApplicationActive;
        connect(app, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::stateChanged);
    }
}

void AppLifecycle::stateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        m_away = true;
        return;
    }
    if (m_away) {
        m_away = false;
        m_settle.start(); // a flip back and forth before it fires stays one activation
    }
}

void AppLifecycle::settled()
{
    // Away again before the state settled: the next return is the activation.
    if (!m_away)
        emit resumed();
}
