/*
 * Starts a benchmark program as a child process with NORVO_REPORT_FIRST_FRAME set, then times the
 * child from a steady-clock stamp taken just before start to the steady-clock nanoseconds the
 * child prints in a "norvo <what> <ns>" line. Standard output is kept in m_output across calls, so
 * a later waitForReport can find a line that arrived during an earlier wait. Free helpers read
 * resident memory from /proc, build a first-start environment, take a median and run tools to
 * their end.
 */
#include "ProgramRun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <chrono>

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ProgramRun::ProgramRun(const QString &program, const QProcessEnvironment &environment)
{
    QProcessEnvironment withReport = environment;
    // A copy is changed, so the caller's environment stays as given and can be reused for the next
    // run.
    withReport.insert(QStringLiteral("NORVO_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    m_process.setProcessEnvironment(withReport);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Only standard output carries reports, so standard error is discarded rather than buffered
    // here.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // Stamped before start, so the measured time includes creating the process; the child reports
    // on the same steady clock, so the two can be subtracted.
    m_startedNs = steadyNowNs();
    m_process.start(program, {});
}

ProgramRun::~ProgramRun()
{
    // The child is killed and reaped, up to 5 s, so it does not overlap the next run.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::optional<double> ProgramRun::waitForReport(const QByteArray &what, int timeoutMs)
{
    // For what = "first frame" the marker is "norvo first frame "; a line "norvo first frame
    // 1500000000" with m_startedNs 1200000000 yields 0.3 s.
    const QByteArray marker = "norvo " + what + ' ';
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        m_output += m_process.readAllStandardOutput();
        const qsizetype at = m_output.indexOf(marker);
        // A newline must follow the marker, so a number still being written is never parsed
        // half-read.
        const qsizetype end = at < 0 ? -1 : m_output.indexOf('\n', at);
        if (end > 0) {
            const qint64 frameNs = m_output.mid(at + marker.size(), end - at - marker.size()).toLongLong();
            return (frameNs - m_startedNs) / 1e9;
        }
        // Checked after the search, so a report printed just before the child exits is still used.
        if (m_process.state() == QProcess::NotRunning)
            return std::nullopt;
        // Waits at most 50 ms, so the deadline is rechecked often.
        m_process.waitForReadyRead(50);
    }
    return std::nullopt;
}

qint64 ProgramRun::residentBytes() const
{
    return residentBytesOf(m_process.processId());
}

qint64 residentBytesOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line "VmRSS:   12345 kB" gives 12345 * 1024 bytes; a missing process or line gives 0.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    }
    return 0;
}

QProcessEnvironment firstStartEnvironment(const QTemporaryDir &home)
{
    // Starts from the system environment, so PATH and the rest still reach the child.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("NORVO_CONFIG_DIR"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("xdg")));
    environment.insert(QStringLiteral("NORVO_DOCUMENTS_DIR"), home.filePath(QStringLiteral("documents")));
    environment.insert(QStringLiteral("NORVO_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9/norvo/"));
    environment.insert(QStringLiteral("NORVO_OPENAI_URL"), QStringLiteral("http://127.0.0.1:9"));
    environment.insert(QStringLiteral("NORVO_PAGES_URL"), QStringLiteral("http://127.0.0.1:9"));
    return environment;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // {3, 1, 2} sorts to {1, 2, 3} and gives 2; {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5; an empty
    // list indexes out of range.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    // An empty environment leaves the child with the inherited one.
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // False on a 30 s timeout, a crash or a non-zero exit code.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
