#pragma once

// The floors of the start-up benchmarks report their first frame exactly as `norvo` does: one
// line "norvo first frame <steady-clock nanoseconds>" on standard output, when
// NORVO_REPORT_FIRST_FRAME is set. Header-only, so the floors link nothing of Norvo.

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <chrono>
#include <cstdio>
#include <memory>

inline void reportFirstFrameWhenAsked(const QQmlApplicationEngine &engine)
{
    if (engine.rootObjects().isEmpty() || qEnvironmentVariableIsEmpty("NORVO_REPORT_FIRST_FRAME"))
        return;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().front());
    if (!window)
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection] {
        QObject::disconnect(*connection);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("norvo first frame %lld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
    });
}
