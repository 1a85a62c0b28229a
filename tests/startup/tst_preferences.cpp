/*
 * Each sign-in or sign-out step runs in a child process, and the parent then reads the file back,
 * so the checks see only what reached the disk. With NORVO_PREFS_STEP set, main runs one step
 * against the file named by NORVO_PREFS_FILE and exits. Without it, main runs the slots, which
 * start this same binary once per step through runStepInNewProcess. Every slot that checks
 * sign-out runs a sign-in first, so no slot depends on what an earlier one left in the shared
 * file.
 */
#include "core/CacheManager.h"
#include "core/DeviceSettings.h"
#include "core/LoginManager.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// In the child process: run one session step against the preferences file, then exit through
// the event loop, as the app does, so write-behind gets its chance.
int runChildStep(const QString &step)
{
    // The path comes from the environment that runStepInNewProcess sets, so parent and child open
    // the same file in the parent's temporary directory.
    CacheManager::instance().initCache(qEnvironmentVariable("NORVO_PREFS_FILE"));
    LoginManager &login = LoginManager::instance();
    if (step == "sign-in") {
        login.saveUserId("uid-42");
        login.saveToken("uid-42");
        // A key that belongs to no device setting, written straight into the store, so the
        // sign-out checks can see account data go.
        CacheManager::instance().prefs()->setValue("theme_mode", "dark");
        DeviceSettings &device = DeviceSettings::instance();
        // These device choices are what signOutKeepsTheDevicesChoices expects to find again after
        // sign-out.
        device.setThemeChoice("dark");
        device.setLanguageChoice("en");
        device.setTextSize("large");
        device.setSendKey("ctrlEnter");
        device.setListWidth(300);
        device.setListCollapsed(true);
    } else if (step == "sign-out") {
        // Quitting from logOut's completion callback means exec returns only after logOut has
        // finished, and its return value becomes the child's exit code.
        login.logOut([] { QCoreApplication::quit(); });
        return QCoreApplication::exec();
    }
    // A queued quit makes exec run at least one pass of the event loop before returning, so work
    // deferred to the loop can run.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    return QCoreApplication::exec();
}

} // namespace

class PreferencesTest : public QObject {
    Q_OBJECT

private slots:
    void valuesSurviveARestartOfTheProcess()
    {
        runStepInNewProcess("sign-in");
        PreferencesStore reopened(prefsFile());
        QCOMPARE(reopened.value("user_id"), QString("uid-42"));
        QCOMPARE(reopened.value("user_token"), QString("uid-42"));
        QCOMPARE(reopened.value("theme_mode"), QString("dark"));
    }

    void signOutEmptiesTheFileForTheNextStart()
    {
        runStepInNewProcess("sign-in");
        runStepInNewProcess("sign-out");
        PreferencesStore reopened(prefsFile());
        // A missing key reads as an empty string, as the last check in readsSeeWritesAtOnce also
        // shows.
        QCOMPARE(reopened.value("user_id"), QString());
        QVERIFY(!reopened.contains("user_token"));
        QVERIFY(!reopened.contains("theme_mode"));
    }

    // The device's own choices are not the account's: the next start still has them.
    void signOutKeepsTheDevicesChoices()
    {
        runStepInNewProcess("sign-in");
        runStepInNewProcess("sign-out");
        PreferencesStore reopened(prefsFile());
        QVERIFY(!reopened.contains("user_id"));
        QCOMPARE(reopened.value(DeviceSettings::themeKey), QString("dark"));
        QCOMPARE(reopened.value(DeviceSettings::languageKey), QString("en"));
        QCOMPARE(reopened.value(DeviceSettings::textSizeKey), QString("large"));
        QCOMPARE(reopened.value(DeviceSettings::sendKeyKey), QString("ctrlEnter"));
        QCOMPARE(reopened.value(DeviceSettings::listWidthKey), QString("300"));
        QCOMPARE(reopened.value(DeviceSettings::listCollapsedKey), QString("true"));
    }

    void readsSeeWritesAtOnce()
    {
        PreferencesStore store(m_home.filePath("direct.ini"));
        store.setValue("user_token", "t1");
        QCOMPARE(store.value("user_token"), QString("t1"));
        store.setValue("kept", "k");
        // Given a list, clear drops every key except the named ones; with no list it drops all of
        // them.
        store.clear({"kept"});
        QVERIFY(!store.contains("user_token"));
        QCOMPARE(store.value("kept"), QString("k"));
        store.clear();
        QVERIFY(!store.contains("kept"));
        QCOMPARE(store.value("never_written"), QString());
    }

private:
    QString prefsFile() const { return m_home.filePath("preferences.ini"); }

    void runStepInNewProcess(const QString &step)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NORVO_PREFS_STEP", step);
        environment.insert("NORVO_PREFS_FILE", prefsFile());
        child.setProcessEnvironment(environment);
        // No arguments are passed; the environment alone sends the child into the runChildStep
        // branch of main.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    QTemporaryDir m_home;
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // An unset or empty variable means this is the parent run.
    const QString childStep = qEnvironmentVariable("NORVO_PREFS_STEP");
    if (!childStep.isEmpty())
        return runChildStep(childStep);
    PreferencesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferences.moc"
