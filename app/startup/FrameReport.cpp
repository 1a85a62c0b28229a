#include "FrameReport.h"

#include <QQuickWindow>
#include <cstdio>

FrameReport *FrameReport::startIfAsked(QQuickWindow *window)
{
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty() || !window)
        return nullptr;
    auto *report = new FrameReport(window, path);
    if (report->isWriting())
        return report;
    std::fprintf(stderr, "%s: cannot write %s\n", variable, qPrintable(path));
    delete report;
    return nullptr;
}

FrameReport::FrameReport(QQuickWindow *window, const QString &path)
    : QObject(window)
    , m_window(window)
    , m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    m_clock.start();
    // Queued: with a threaded render loop the frame ends on the render thread, and what is
    // measured is when the UI thread gets to hear of it.
    connect(window, &QQuickWindow::frameSwapped, this, &FrameReport::frameDone, Qt::QueuedConnection);
    window->update();
}

void FrameReport::frameDone()
{
    const qint64 now = m_clock.nsecsElapsed();
    if (m_lastFrameNs >= 0) {
        const QByteArray line = QByteArray::number(double(now) / 1e6, 'f', 3) + ' '
            + QByteArray::number(double(now - m_lastFrameNs) / 1e6, 'f', 3) + '\n';
        m_file.write(line);
        m_file.flush(); // read while the program runs, and kept if it is killed
    }
    m_lastFrameNs = now;
    if (m_window)
        m_window->update();
}
