/*
 * Runs the development service as a child process on a port it picks itself, reported through a
 * port file in a temporary folder and read once the console banner appears. Standard output is
 * gathered into one growing buffer by consoleOutput, which every wait loop polls in 100 ms steps,
 * so each search sees everything printed since start. Control requests spin a local event loop
 * until the reply finishes or ten seconds pass.
 */
#include "DevServiceProcess.h"

#include "EndsWithParent.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

DevServiceProcess::DevServiceProcess(QStringList extraArguments)
    : extraArguments_(std::move(extraArguments))
{
    // The child is killed if the test process dies, so a crashed test leaves no service behind.
    endWithParent(process_);
}

DevServiceProcess::~DevServiceProcess()
{
    stop();
}

bool DevServiceProcess::start(int timeoutMs)
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    const QString portFile = dir_.filePath(QStringLiteral("port"));
    // Port 0 lets the service take a free port; the real number arrives through portFile.
    QStringList arguments { QStringLiteral("--port"), QStringLiteral("0"),
                            QStringLiteral("--port-file"), portFile,
                            QStringLiteral("--db"), databasePath() };
    arguments += extraArguments_;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(NORVO_DEVSERVICE_PATH), arguments);
    if (!process_.waitForStarted(timeoutMs)) {
        error_ = QStringLiteral("the service did not start: ") + process_.errorString();
        return false;
    }
    // The service prints its banner after the port file is written.
    const QDeadlineTimer deadline(timeoutMs);
    while (!consoleOutput().contains("Norvo development service on")) {
        // A process that has exited will never print the banner, so the wait ends at once instead
        // of running out the timeout.
        if (process_.state() != QProcess::Running || deadline.hasExpired()) {
            error_ = QStringLiteral("the service did not come up: ") + QString::fromUtf8(output_);
            return false;
        }
        process_.waitForReadyRead(100);
    }
    QFile file(portFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("no port file");
        return false;
    }
    // A file holding 43127 and a newline yields 43127; text that is no number yields 0, and start
    // fails.
    port_ = file.readAll().trimmed().toInt();
    return port_ > 0;
}

void DevServiceProcess::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QByteArray DevServiceProcess::consoleOutput()
{
    // Reading drains the pipe, so new bytes are appended here and the whole history is returned.
    output_ += process_.readAllStandardOutput();
    return output_;
}

QString DevServiceProcess::waitForCode(const QString &email, int timeoutMs)
{
    const QRegularExpression line(QStringLiteral("Verification code for %1: (\\d{4})\n")
                                      .arg(QRegularExpression::escape(email)));
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Only a code printed after the one handed out last time counts.
        const QString output = QString::fromUtf8(consoleOutput());
        QString code;
        // Matching resumes where the last code taken for this address ended (0 at first); when two
        // codes arrived, say 1234 then 5678, the loop keeps 5678 and moves the offset past it.
        auto matches = line.globalMatch(output, codesTakenUpTo_.value(email, 0));
        while (matches.hasNext()) {
            const auto match = matches.next();
            code = match.captured(1);
            codesTakenUpTo_[email] = match.capturedEnd();
        }
        if (!code.isEmpty() || deadline.hasExpired() || process_.state() != QProcess::Running)
            return code;
        process_.waitForReadyRead(100);
    }
}

bool DevServiceProcess::waitForOutput(const QByteArray &text, int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Counts occurrences in the whole history since start, not only in output that arrived during
    // this call.
    while (consoleOutput().count(text) < count) {
        if (deadline.hasExpired() || process_.state() != QProcess::Running)
            return false;
        process_.waitForReadyRead(100);
    }
    return true;
}

bool DevServiceProcess::control(const QByteArray &json)
{
    return postControl(QStringLiteral("/control"), json);
}

bool DevServiceProcess::postControl(const QString &path, const QByteArray &json)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(rootUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = manager.post(request, json);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // When the ten-second timer quits the loop first, the reply is still unfinished, and that
    // counts as failure.
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}
