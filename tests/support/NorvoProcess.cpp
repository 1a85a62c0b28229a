/*
 * Launches the program under test in an isolated environment (service addresses pointing at one
 * local root, its own config and documents folders, offscreen rendering, an English locale) and
 * talks to its test driver over a local socket. Each command is one compact JSON line; the answer
 * is the next line, read within 15 seconds and turned into an object, with failures given as ok
 * false plus an error text. The UI helpers build selectors with named or showing, add a "cmd"
 * field and go through command or ok. start must succeed before any command.
 */
#include "NorvoProcess.h"

#include "EndsWithParent.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>

NorvoProcess::NorvoProcess(QString program, QString configDir, QString documentsDir, QString serviceRoot)
    : m_program(std::move(program))
    , m_configDir(std::move(configDir))
    , m_documentsDir(std::move(documentsDir))
    , m_serviceRoot(std::move(serviceRoot))
{
    // The program's console (diagnostics with NORVO_E2E_DEBUG=1) goes to the test's.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child is killed if the test process dies.
    endWithParent(m_process);
}

NorvoProcess::~NorvoProcess()
{
    // The destructor kills outright without asking the window to close; closeWindow is the path
    // for a clean end.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool NorvoProcess::start(int timeoutMs)
{
    const QString socketPath = m_socketDir.filePath(QStringLiteral("driver"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // One root serves every address: the main service under "/norvo/", the others at the root
    // itself.
    environment.insert(QStringLiteral("NORVO_SERVICE_URL"), m_serviceRoot + QStringLiteral("/norvo/"));
    environment.insert(QStringLiteral("NORVO_OPENAI_URL"), m_serviceRoot);
    environment.insert(QStringLiteral("NORVO_PAGES_URL"), m_serviceRoot);
    environment.insert(QStringLiteral("NORVO_CONFIG_DIR"), m_configDir);
    // Settings kept in the platform's standard config location land under the test's config folder
    // too.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configDir + QStringLiteral("/xdg"));
    environment.insert(QStringLiteral("NORVO_DOCUMENTS_DIR"), m_documentsDir);
    environment.insert(QStringLiteral("NORVO_E2E_SOCKET"), socketPath);
    // The offscreen platform and software Quick backend let the program run without a display or
    // GPU.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    // The debug variable is passed only when the test run asks for diagnostics and removed
    // otherwise, so an inherited value cannot turn them on.
    if (qEnvironmentVariableIsSet("NORVO_E2E_DEBUG"))
        environment.insert(QStringLiteral("NORVO_DEBUG"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("NORVO_DEBUG"));
    m_process.setProcessEnvironment(environment);
    m_process.start(m_program, {});
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = m_program + QStringLiteral(" did not start: ") + m_process.errorString();
        return false;
    }
    const bool connected = waitUntil(
        [&] {
            if (m_process.state() != QProcess::Running)
                return true;
            m_socket.abort();
            m_socket.connectToServer(socketPath);
            return m_socket.waitForConnected(200);
        },
        timeoutMs);
    // connected is also true when the process exited, so the socket state decides.
    if (!connected || m_socket.state() != QLocalSocket::ConnectedState) {
        m_error = QStringLiteral("the test driver of norvo did not answer (exit code %1)").arg(m_process.exitCode());
        return false;
    }
    return true;
}

bool NorvoProcess::closeWindow(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    // The driver's answer to close is not checked; success is judged by how the process ends.
    command({{QStringLiteral("cmd"), QStringLiteral("close")}});
    m_socket.abort();
    if (m_process.waitForFinished(timeoutMs))
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    m_error = QStringLiteral("norvo did not end when its window was closed");
    m_process.kill();
    m_process.waitForFinished(5000);
    return false;
}

QJsonObject NorvoProcess::command(const QJsonObject &command)
{
    const auto failure = [](const QString &why) {
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
    };
    if (m_socket.state() != QLocalSocket::ConnectedState)
        return failure(QStringLiteral("not connected to norvo"));
    // Compact JSON has no newlines, so the added newline frames exactly one command.
    m_socket.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    m_socket.flush();
    const QDeadlineTimer deadline(15000);
    // Waits for a whole line; a dropped connection or 15 seconds give a failure object instead.
    while (!m_socket.canReadLine()) {
        if (deadline.hasExpired() || m_socket.state() != QLocalSocket::ConnectedState)
            return failure(QStringLiteral("norvo did not answer"));
        m_socket.waitForReadyRead(100);
    }
    const QJsonDocument reply = QJsonDocument::fromJson(m_socket.readLine());
    // A line that is not a JSON object, such as an array or broken text, becomes a failure.
    return reply.isObject() ? reply.object() : failure(QStringLiteral("unreadable answer"));
}

QJsonObject NorvoProcess::named(const QString &name, int index)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("index"), index}};
}

QJsonObject NorvoProcess::showing(const QString &text, bool contains)
{
    return {{QStringLiteral("text"), text}, {QStringLiteral("contains"), contains}};
}

namespace {

QJsonObject withCommand(QJsonObject item, const QString &name)
{
    item.insert(QStringLiteral("cmd"), name);
    return item;
}

} // namespace

bool NorvoProcess::isShown(const QJsonObject &item)
{
    // A failed command carries no "found" and reads as false.
    return command(withCommand(item, QStringLiteral("find"))).value(QStringLiteral("found")).toBool();
}

bool NorvoProcess::click(const QJsonObject &item)
{
    // As a user would, wait for a control that is about to appear (laid out after typing, or
    // at the end of a transition) before clicking it.
    return waitShown(item, 5000) && ok(withCommand(item, QStringLiteral("click")));
}

bool NorvoProcess::type(const QString &text)
{
    return ok({{QStringLiteral("cmd"), QStringLiteral("type")}, {QStringLiteral("text"), text}});
}

bool NorvoProcess::wheel(const QJsonObject &item, int angleDelta)
{
    QJsonObject request = withCommand(item, QStringLiteral("wheel"));
    request.insert(QStringLiteral("dy"), angleDelta);
    return ok(request);
}

bool NorvoProcess::swipe(const QJsonObject &item, int pixels, const QString &phase)
{
    QJsonObject request = withCommand(item, QStringLiteral("swipe"));
    request.insert(QStringLiteral("dy"), pixels);
    request.insert(QStringLiteral("phase"), phase);
    return ok(request);
}

bool NorvoProcess::key(const QString &name)
{
    return ok({{QStringLiteral("cmd"), QStringLiteral("key")}, {QStringLiteral("key"), name}});
}

QJsonValue NorvoProcess::property(const QJsonObject &item, const QString &property)
{
    QJsonObject request = withCommand(item, QStringLiteral("get"));
    request.insert(QStringLiteral("property"), property);
    return command(request).value(QStringLiteral("value"));
}

QJsonArray NorvoProcess::rows(const QJsonObject &item, const QString &role)
{
    QJsonObject request = withCommand(item, QStringLiteral("rows"));
    request.insert(QStringLiteral("role"), role);
    // An answer without "rows" yields an empty array.
    return command(request).value(QStringLiteral("rows")).toArray();
}

QStringList NorvoProcess::texts()
{
    QStringList list;
    for (const QJsonValue &text : command({{QStringLiteral("cmd"), QStringLiteral("texts")}}).value(QStringLiteral("texts")).toArray())
        list.append(text.toString());
    return list;
}

QString NorvoProcess::grab(const QString &path)
{
    // The path is returned only when the driver reports success, otherwise an empty string.
    return ok({{QStringLiteral("cmd"), QStringLiteral("grab")}, {QStringLiteral("path"), path}}) ? path : QString();
}

bool NorvoProcess::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // qWait keeps the event loop running between checks, so signals and timers in the test
        // process still run.
        QTest::qWait(50);
    }
    return true;
}
