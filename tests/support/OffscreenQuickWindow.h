#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QQmlApplicationEngine>
#include <QSize>
#include <QString>

class QQuickItem;
class QQuickWindow;

// The application's window for offscreen GUI tests: a QML engine prepared like the app's own
// (texts, style, the Norvo module, the image provider), and a window that shows the router's stack
// with the overlays (panels, toast, loading indicator) over it.
//
//     OffscreenQuickWindow view({1080, 720});
//     QVERIFY2(view.load(), qPrintable(view.errorText()));
//     QQuickItem *field = view.waitForItem("emailField");
//     view.click(view.findItem("continueButton"));
//
// Open the preferences store (CacheManager) before loading. Platform overrides that decide the
// layout (operating system, window size) must be set before the pages are built.
class OffscreenQuickWindow {
public:
    explicit OffscreenQuickWindow(QSize size = {390, 844});
    ~OffscreenQuickWindow();
    OffscreenQuickWindow(const OffscreenQuickWindow &) = delete;
    OffscreenQuickWindow &operator=(const OffscreenQuickWindow &) = delete;

    // The router view with objectName "router", and the overlay host.
    static QByteArray shellWindowQml(QSize size);

    // Loads `qml` (an ApplicationWindow; the shell window by default) and waits until it is
    // exposed. False, with errorText(), when it did not load.
    bool load(const QByteArray &qml = {});
    QString errorText() const { return m_error; }

    QQmlApplicationEngine &engine() { return m_engine; }
    QQuickWindow *window() const { return m_window; }
    QQuickItem *contentItem() const;

    // The first item named `objectName` in the window's item tree. Popups (dialogs, panels) live in
    // the window's overlay, outside their QObject parents, so the item tree is searched, depth first.
    QQuickItem *findItem(const QString &objectName) const;
    // The topmost visible item named `objectName` (the last in tree order: screens stacked later,
    // and popups opened later, come later); waits up to timeoutMs for one. Null when none showed.
    QQuickItem *waitForItem(const QString &objectName, int timeoutMs = 5000) const;
    static QQuickItem *findItem(QQuickItem *root, const QString &objectName);
    // Every item named `objectName` under `root`, in tree order.
    static QList<QQuickItem *> findItems(QQuickItem *root, const QString &objectName);
    // Every item under `root` (itself included) whose class inherits `className` ("QQuickText").
    static QList<QQuickItem *> collect(QQuickItem *root, const char *className);

    // The item drawn on top at a window point: the last item in paint order (z, then tree order)
    // that draws something there, searched from the window's content item, so popups and the
    // overlay count like any other item. Null when nothing is drawn there.
    QQuickItem *itemOnTopAt(QPointF windowPos) const;
    static QQuickItem *itemOnTopAt(QQuickWindow *window, QPointF windowPos);
    // Whether the item on top at the centre of `item`, in its window, is `item` or lies inside it.
    static bool isOnTop(QQuickItem *item);
    static bool isWithin(QQuickItem *item, QQuickItem *ancestor);
    // Whether the item and every item it lies in are visible and not fully transparent.
    static bool isShown(QQuickItem *item);
    // The first item named `objectName` under `root` that is shown; nullptr when none is.
    static QQuickItem *findShown(QQuickItem *root, const QString &objectName);

    // Saves what the window shows as <name>.png in the folder NORVO_SCREENSHOT_DIR names, for a
    // person to look at; does nothing when it names none. False when the picture was not saved.
    bool saveForLook(const QString &name) const;

    // A left click at the item's centre (or at `local`, in the item's coordinates), as a user would.
    void click(QQuickItem *item) const;
    void click(QQuickItem *item, QPointF local) const;
    // A click at a point of the window.
    void clickAt(QPointF windowPos) const;
    // Types `text` into the item that holds the keyboard focus, one key event per character.
    void type(const QString &text) const;
    // One key press and release (Qt::Key_Return, Qt::Key_Backspace, ...), to the focused item.
    void key(Qt::Key key) const;
    // A turn of the mouse wheel by `notches` (positive: away from the user, up a list) over the
    // item's centre, in its window, stamped `timestamp` ms (views tell a wheel's pace by the stamps).
    static void turnWheel(QQuickItem *item, int notches, ulong timestamp);

private:
    static bool prepareProcess(QString *error);

    QSize m_size;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
    QString m_error;
};
