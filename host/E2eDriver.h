#pragma once

#include <QElapsedTimer>
#include <QLocalServer>
#include <QObject>
#include <QPointer>

class QLocalSocket;
class QQuickItem;
class QQuickWindow;

// A remote control for end-to-end tests, compiled into `norvo` only when the build option
// NORVO_E2E_DRIVER is on (never in release builds) and started only when NORVO_E2E_SOCKET names a
// local socket path. A test connects to it and sends one JSON object per line; each gets one JSON
// object per line back ({"ok": true, ...} or {"ok": false, "error": "..."}).
//
// Items are found by objectName, or by the text they show, among the visible items of the
// program's window (popups included); the first visible match wins unless "index" picks another.
// Commands:
//   {"cmd":"find","name":N | "text":T [,"contains":true] [,"index":i]} -> found, x, y, width, height
//   {"cmd":"click", <item as for find> [,"dx":x,"dy":y]}    clicks the centre (or a point inside)
//   {"cmd":"wheel", <item>, "dy":D}                          turns the mouse wheel over its centre
//                                                            (D in eighths of a degree, + = up)
//   {"cmd":"swipe", <item>, "dy":D, "phase":"begin"|"update"|"end"}
//                                                            two fingers on a touchpad over its
//                                                            centre (D in pixels, + = up)
//   {"cmd":"type","text":T}                                  types into the item with the focus
//   {"cmd":"key","key":"Return"|"Enter"|"Escape"|"Backspace"|"Tab"}
//   {"cmd":"get", <item>, "property":P}                      -> value
//   {"cmd":"set", <item>, "property":P, "value":V}
//   {"cmd":"rows", <item>, "role":R}                         -> the role's value of every row of
//                                                            the item's list model, in model order
//   {"cmd":"texts"}                                          -> every visible text, for diagnostics
//   {"cmd":"grab","path":F}                                  saves the window as a PNG file
//   {"cmd":"application"}                                    -> desktopFileName, applicationName
//   {"cmd":"close"}                                          closes the window (the program ends)
class E2eDriver : public QObject {
    Q_OBJECT
public:
    // Starts the driver when NORVO_E2E_SOCKET is set; returns nullptr otherwise.
    static E2eDriver *startFromEnvironment(QObject *parent);

private:
    explicit E2eDriver(QObject *parent);
    bool listen(const QString &path);
    void accept();
    void readCommands(QLocalSocket *socket);
    QByteArray handle(const QByteArray &line);

    QLocalServer m_server;
    QElapsedTimer m_clock; // the time of input events
};
