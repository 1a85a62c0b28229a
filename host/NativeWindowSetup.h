#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWindow;

// Windows only: applies to Qt's top-level windows, through their native handles, what the
// program asks of its window: the initial DPI-scaled placement (960 x 640 at 10, 10 logical
// pixels), a title bar that follows the app mode (light or dark) and its later changes, and no
// window on screen before the first frame has been drawn.
class NativeWindowSetup : public QObject, public QAbstractNativeEventFilter {
public:
    NativeWindowSetup();
    ~NativeWindowSetup() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void prepare(QWindow *window);

    bool m_placed = false;
};
