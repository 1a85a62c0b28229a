#include "WindowSetup.h"

#include "Platform.h"

#include <QQmlApplicationEngine>
#include <QWindow>

namespace WindowSetup {

void setupWindow(QQmlApplicationEngine &engine)
{
    if (!isDesktop())
        return;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [](QObject *root, const QUrl &) {
        if (auto *window = qobject_cast<QWindow *>(root))
            prepareAndShow(*window);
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
