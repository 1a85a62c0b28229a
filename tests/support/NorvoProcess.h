#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>

// The real `norvo` program (`program`: the build's or an installed one) as a child process, driven
// through its test driver (built in with NORVO_E2E_DRIVER) over a local socket. Offscreen, in
// English, with its preferences and documents in the folders given, pointed at the given service.
class NorvoProcess {
public:
    NorvoProcess(QString program, QString configDir, QString documentsDir, QString serviceRoot);
    ~NorvoProcess();
    NorvoProcess(const NorvoProcess &) = delete;
    NorvoProcess &operator=(const NorvoProcess &) = delete;

    // Starts the program and connects to its driver; false (with errorText()) when it did not.
    bool start(int timeoutMs = 20000);
    // Closes the window as a user would and waits for the program to end; kills it when it hangs.
    bool closeWindow(int timeoutMs = 10000);
    QString errorText() const { return m_error; }
    // The running program's process id (0 when it is not running).
    qint64 processId() const { return m_process.processId(); }

    // One driver command; the reply ({"ok": false, "error": ...} on failure, also when the
    // program is gone).
    QJsonObject command(const QJsonObject &command);
    bool ok(const QJsonObject &command) { return this->command(command).value(QStringLiteral("ok")).toBool(); }

    // Item selectors for commands.
    static QJsonObject named(const QString &name, int index = 0);
    static QJsonObject showing(const QString &text, bool contains = false);

    bool isShown(const QJsonObject &item);
    // Clicks the item's centre once it is shown (waiting up to 5 s for it).
    bool click(const QJsonObject &item);
    bool type(const QString &text);
    // Turns the mouse wheel over the item's centre by `angleDelta` (120 is one notch up).
    bool wheel(const QJsonObject &item, int angleDelta);
    // Moves two fingers on a touchpad over the item's centre by `pixels` (up when positive);
    // `phase` is "begin", "update" or "end", as the platform reports a swipe.
    bool swipe(const QJsonObject &item, int pixels, const QString &phase);
    bool key(const QString &name);
    QJsonValue property(const QJsonObject &item, const QString &property);
    QJsonArray rows(const QJsonObject &item, const QString &role);
    QStringList texts();
    // Saves the window as an image; returns the path ("" on failure).
    QString grab(const QString &path);

    // Polls `condition` (with the event loop running) until it holds or timeoutMs has passed.
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 15000);
    bool waitShown(const QJsonObject &item, int timeoutMs = 15000)
    {
        return waitUntil([&] { return isShown(item); }, timeoutMs);
    }

private:
    QString m_program;
    QString m_configDir;
    QString m_documentsDir;
    QString m_serviceRoot;
    QTemporaryDir m_socketDir;
    QProcess m_process;
    QLocalSocket m_socket;
    QString m_error;
};
