#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>

class QQuickWindow;

// A record of how smoothly the window draws, for tests and benchmarks; never on in normal use.
// With NORVO_FRAME_REPORT=<file>, one line per frame goes to that file:
//
//     <milliseconds since the report started> <milliseconds since the frame before>
//
// (three decimals, the steady clock). While it runs the window draws without pause: each frame
// asks for the next one, so an interval is how long the UI thread kept the window from drawing,
// and a blocked event loop shows as one long interval.
class FrameReport : public QObject {
    Q_OBJECT
public:
    static constexpr const char *variable = "NORVO_FRAME_REPORT";

    // Starts the report on `window` when the variable names a file; null when it is not set. A file
    // that cannot be written is said on standard error, and there is no report.
    static FrameReport *startIfAsked(QQuickWindow *window);

    FrameReport(QQuickWindow *window, const QString &path);
    bool isWriting() const { return m_file.isOpen(); }

private:
    void frameDone();

    QPointer<QQuickWindow> m_window;
    QFile m_file;
    QElapsedTimer m_clock;
    qint64 m_lastFrameNs = -1;
};
