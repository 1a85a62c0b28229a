#include "NativeWindowSetup.h"

#include "windows/TitleBarTheme.h"
#include "windows/WindowCloak.h"
#include "windows/WindowPlacement.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QQuickWindow>
#include <windows.h>

namespace {

constexpr DpiScale::PixelRect initialWindow{10, 10, 960, 640};

HWND handleOf(QWindow *window)
{
    return reinterpret_cast<HWND>(window->winId());
}

} // namespace

NativeWindowSetup::NativeWindowSetup()
{
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(this);
}

NativeWindowSetup::~NativeWindowSetup()
{
    if (qApp) {
        qApp->removeNativeEventFilter(this);
        qApp->removeEventFilter(this);
    }
}

bool NativeWindowSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
        auto *window = qobject_cast<QWindow *>(watched);
        if (window && !window->parent())
            prepare(window);
    }
    return QObject::eventFilter(watched, event);
}

void NativeWindowSetup::prepare(QWindow *window)
{
    const HWND handle = handleOf(window);
    TitleBarTheme::apply(handle);
    if (!m_placed) {
        // The first top-level window is the application's; its minimum size still applies.
        m_placed = true;
        WindowPlacement::placeWindow(handle, initialWindow);
    }
    if (auto *quickWindow = qobject_cast<QQuickWindow *>(window)) {
        WindowCloak::setCloaked(handle, true);
        connect(
            quickWindow, &QQuickWindow::frameSwapped, this,
            [quickWindow] { WindowCloak::setCloaked(handleOf(quickWindow), false); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
}

bool NativeWindowSetup::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType == "windows_generic_MSG") {
        const MSG *msg = static_cast<const MSG *>(message);
        if (TitleBarTheme::isThemeChangeMessage(msg->message))
            TitleBarTheme::apply(msg->hwnd);
    }
    return false; // Qt still handles the message
}
