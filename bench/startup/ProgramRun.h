#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <vector>

// One run of a Qt Quick program for the start-up and memory benchmarks: started with
// NORVO_REPORT_FIRST_FRAME set, it prints "norvo first frame <ns>" (steady clock) at its first frame.
class ProgramRun {
public:
    ProgramRun(const QString &program, const QProcessEnvironment &environment);
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    // Seconds from the start of the process to its first frame; nothing when it ended or did not
    // draw within timeoutMs.
    std::optional<double> waitForFirstFrame(int timeoutMs = 30000) { return waitForReport("first frame", timeoutMs); }
    // Seconds from the start of the process to the frame it reports as "norvo <what> <ns>"
    // ("first frame", or "ready": the first frame showing a screen of the application).
    std::optional<double> waitForReport(const QByteArray &what, int timeoutMs = 30000);
    // Resident memory of the running process in bytes (VmRSS); 0 when it cannot be read.
    qint64 residentBytes() const;
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
    qint64 m_startedNs = 0;
    QByteArray m_output;
};

// The environment of a first start offscreen with the software renderer: no preferences and no
// database in `home`, and a service address that refuses at once (the splash's network work is not
// start-up cost).
QProcessEnvironment firstStartEnvironment(const QTemporaryDir &home);
// Resident memory of a running process in bytes (VmRSS); 0 when it cannot be read.
qint64 residentBytesOf(qint64 pid);
// The median of a non-empty list.
double median(std::vector<double> values);
// The steady clock, as the programs report it.
qint64 steadyNowNs();
// Runs `program` with `arguments` to its end; false when it fails or exits non-zero.
bool runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {});
