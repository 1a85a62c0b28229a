#include "WindowSetup.h"

#include "core/Platform.h"

#include <QQmlApplicationEngine>
#include <QWindow>

namespace WindowSetup {

void setupWindow(QQmlApplicationEngine &engine)
{
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [](QObject *root, const QUrl &) {
        auto *window = qobject_cast<QWindow *>(root);
        if (!window)
            return;
        if (isDesktop())
            prepareAndShow(*window);
        else
            window->show(); // the root window starts hidden; on a phone the platform sizes it
    });
}

void prepareAndShow(QWindow &window)
{
    if (window.windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized))
        window.setWindowStates(Qt::WindowNoState);
    window.resize(windowSize);
    window.setMinimumSize(windowSize);
    window.setTitle(QString::fromLatin1(windowTitle));
    window.showNormal();
    window.requestActivate();
}

} // namespace WindowSetup
