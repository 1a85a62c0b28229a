#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the development service (tools/devservice) as a child process on a free local port, for
// tests that need a real Norvo service peer. The binary's path comes from the test's build
// (NORVO_DEVSERVICE_PATH); the service's database lives in a temporary folder.
class DevServiceProcess {
public:
    explicit DevServiceProcess(QStringList extraArguments = {});
    ~DevServiceProcess();
    DevServiceProcess(const DevServiceProcess &) = delete;
    DevServiceProcess &operator=(const DevServiceProcess &) = delete;

    // Starts the service and waits until it listens; false (with errorText()) when it did not.
    bool start(int timeoutMs = 15000);
    void stop();
    bool isRunning() const { return process_.state() == QProcess::Running; }
    QString errorText() const { return error_; }

    int port() const { return port_; }
    QString rootUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QString serviceUrl() const { return rootUrl() + QStringLiteral("/norvo/"); }
    QString databasePath() const { return dir_.filePath(QStringLiteral("service.db")); }

    // Everything the service printed to its console so far.
    QByteArray consoleOutput();
    // The newest verification code printed for this address since the last call for it, waiting
    // up to timeoutMs; "" when none came.
    QString waitForCode(const QString &email, int timeoutMs = 10000);
    // Waits until the console holds `text` at least `count` times; false after timeoutMs.
    bool waitForOutput(const QByteArray &text, int count = 1, int timeoutMs = 15000);

    // POSTs a JSON object to the control endpoint (e.g. {"useStream":"1"}); true on success.
    bool control(const QByteArray &json);
    bool resetControls() { return postControl(QStringLiteral("/control/reset"), "{}"); }

private:
    bool postControl(const QString &path, const QByteArray &json);
    QStringList extraArguments_;
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray output_;
    QHash<QString, qsizetype> codesTakenUpTo_;
    QString error_;
    int port_ = 0;
};
