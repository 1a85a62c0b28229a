// `cmake --install` of this build, as a packager or a user runs it, into a temporary prefix that is
// then moved elsewhere: the standard layout, the launcher files as the desktop's own validators see
// them, and the installed program started from its new place with nothing but its own files.

#include "DevServiceProcess.h"
#include "NorvoProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString appId = QStringLiteral(NORVO_APP_ID);
const QString binDir = QStringLiteral(NORVO_INSTALL_BINDIR);
const QString libDir = QStringLiteral(NORVO_INSTALL_LIBDIR);
const QString dataDir = QStringLiteral(NORVO_INSTALL_DATADIR);

struct Finished {
    bool succeeded = false;
    QByteArray output; // standard output and error, interleaved
};

Finished run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return {false, program.toUtf8() + " did not finish: " + process.errorString().toUtf8() + '\n' + process.readAll()};
    }
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, process.readAll()};
}

// The files a running process has mapped whose name ends in `fileName`.
QStringList mappedFiles(qint64 pid, const QString &fileName)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(unreadable: %1)").arg(maps.fileName())};
    QStringList files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // address perms offset device inode path; the path is the rest of the line
        const qsizetype pathStart = line.indexOf('/');
        const QString path = pathStart < 0 ? QString() : QString::fromUtf8(line.mid(pathStart));
        if (path.endsWith(QLatin1Char('/') + fileName) && !files.contains(path))
            files.append(path);
    }
    return files;
}

// The value of `key` in the main group of a desktop entry ("" when absent).
QString desktopEntryValue(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = key + QLatin1Char('=');
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installsTheStandardLayout_data();
    void installsTheStandardLayout();
    void installsTheIconAtEachSize_data();
    void installsTheIconAtEachSize();
    void leavesTheToolsOut();
    void launcherFilesPassTheirValidators_data();
    void launcherFilesPassTheirValidators();
    void desktopEntryStartsTheProgramWithItsIcon();
    void movedInstallationStartsToHome();

private:
    QString installed(const QString &relativePath) const { return QDir(m_prefix).filePath(relativePath); }

    QTemporaryDir m_root;
    QString m_prefix;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QString firstPrefix = m_root.filePath(QStringLiteral("first prefix"));
    const Finished install = run(QStringLiteral(NORVO_CMAKE_COMMAND),
                                 {QStringLiteral("--install"), QStringLiteral(NORVO_BUILD_DIR),
                                  QStringLiteral("--prefix"), firstPrefix});
    QVERIFY2(install.succeeded, install.output.constData());
    // Moved after installing: nothing may point back at the prefix given at install time (nor at
    // the build folder).
    m_prefix = m_root.filePath(QStringLiteral("moved/second prefix"));
    QVERIFY(QDir().mkpath(m_root.filePath(QStringLiteral("moved"))));
    QVERIFY(QDir().rename(firstPrefix, m_prefix));
}

void TestInstall::installsTheStandardLayout_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("program") << binDir + QStringLiteral("/norvo");
    QTest::newRow("app library") << libDir + QStringLiteral("/libapp.so");
    QTest::newRow("QML module") << libDir + QStringLiteral("/qml/Norvo/qmldir");
    QTest::newRow("desktop entry") << dataDir + QStringLiteral("/applications/") + appId + QStringLiteral(".desktop");
    QTest::newRow("AppStream metadata") << dataDir + QStringLiteral("/metainfo/") + appId + QStringLiteral(".metainfo.xml");
    QTest::newRow("scalable icon") << dataDir + QStringLiteral("/icons/hicolor/scalable/apps/") + appId + QStringLiteral(".svg");
}

void TestInstall::installsTheStandardLayout()
{
    QFETCH(QString, path);
    QVERIFY2(QFileInfo(installed(path)).isFile(), qPrintable(path));
    QVERIFY2(QFileInfo(installed(path)).size() > 0, qPrintable(path));
}

void TestInstall::installsTheIconAtEachSize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestInstall::installsTheIconAtEachSize()
{
    QFETCH(int, size);
    const QString path = installed(dataDir + QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(size) + appId
                                   + QStringLiteral(".png"));
    const QImage icon(path);
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
    // Drawn on a transparent ground: the corners show whatever is behind the launcher.
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
}

void TestInstall::leavesTheToolsOut()
{
    QCOMPARE(QDir(installed(binDir)).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("norvo")});
    QStringList strays;
    for (QDirIterator it(m_prefix, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.contains(QLatin1String("devservice")) || name.contains(QLatin1String("gallery"))
            || name.startsWith(QLatin1String("tst_")) || name.startsWith(QLatin1String("bench_")))
            strays.append(it.filePath());
    }
    QCOMPARE(strays, QStringList());
}

void TestInstall::launcherFilesPassTheirValidators_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("path");
    QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate") << QStringList()
                                   << dataDir + QStringLiteral("/applications/") + appId + QStringLiteral(".desktop");
    QTest::newRow("AppStream metadata")
        << QStringLiteral("appstreamcli") << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net")}
        << dataDir + QStringLiteral("/metainfo/") + appId + QStringLiteral(".metainfo.xml");
}

void TestInstall::launcherFilesPassTheirValidators()
{
    QFETCH(QString, validator);
    QFETCH(QStringList, options);
    QFETCH(QString, path);
    const QString program = QStandardPaths::findExecutable(validator);
    QVERIFY2(!program.isEmpty(), qPrintable(validator + QStringLiteral(" is missing: run scripts/install-deps")));
    const Finished validation = run(program, options << installed(path));
    QVERIFY2(validation.succeeded, validation.output.constData());
    // desktop-file-validate reports warnings and hints without failing; they count here.
    if (validator == QLatin1String("desktop-file-validate"))
        QVERIFY2(validation.output.trimmed().isEmpty(), validation.output.constData());
}

void TestInstall::desktopEntryStartsTheProgramWithItsIcon()
{
    const QString entry = installed(dataDir + QStringLiteral("/applications/") + appId + QStringLiteral(".desktop"));
    // Exec names the program as the launcher finds it on PATH, in the prefix's bin folder.
    QCOMPARE(desktopEntryValue(entry, QStringLiteral("Exec")), QStringLiteral("norvo"));
    QCOMPARE(desktopEntryValue(entry, QStringLiteral("Icon")), appId);
    QCOMPARE(desktopEntryValue(entry, QStringLiteral("Name")), QStringLiteral("Norvo"));
    QVERIFY(!desktopEntryValue(entry, QStringLiteral("Name[zh_CN]")).isEmpty());
    QVERIFY(!desktopEntryValue(entry, QStringLiteral("Comment[zh_CN]")).isEmpty());
}

void TestInstall::movedInstallationStartsToHome()
{
    // Nothing from the environment helps the program find its library, QML modules or plug-ins.
    for (const char *variable : {"LD_LIBRARY_PATH", "QML_IMPORT_PATH", "QML2_IMPORT_PATH", "QT_PLUGIN_PATH"})
        qunsetenv(variable);
    DevServiceProcess service;
    QVERIFY2(service.start(), qPrintable(service.errorText()));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    NorvoProcess norvo(installed(binDir + QStringLiteral("/norvo")), home.filePath(QStringLiteral("config")),
                       home.filePath(QStringLiteral("documents")), service.rootUrl());
    QVERIFY2(norvo.start(), qPrintable(norvo.errorText()));

    QVERIFY(norvo.waitShown(NorvoProcess::named(QStringLiteral("listPane")), 30000));
    QVERIFY(norvo.waitShown(NorvoProcess::named(QStringLiteral("addButton"))));
    const QString artifacts = QStringLiteral(NORVO_INSTALL_ARTIFACTS_DIR);
    QVERIFY(QDir().mkpath(artifacts));
    QVERIFY(!norvo.grab(QDir(artifacts).filePath(QStringLiteral("installed-home.png"))).isEmpty());

    // The library in use is the installed one, found through the program's own RPATH.
    QCOMPARE(mappedFiles(norvo.processId(), QStringLiteral("libapp.so")),
             QStringList{QFileInfo(installed(libDir + QStringLiteral("/libapp.so"))).canonicalFilePath()});
    // The window names the installed desktop entry (Wayland's app id), and the entry names the
    // window's X11 class (Qt's WM_CLASS class is the application name), so that desktops show the
    // window under the launcher's name and icon.
    const QJsonObject application = norvo.command({{QStringLiteral("cmd"), QStringLiteral("application")}});
    const QString desktopFileName = application.value(QStringLiteral("desktopFileName")).toString();
    QCOMPARE(desktopFileName, appId);
    const QString entry = installed(dataDir + QStringLiteral("/applications/") + desktopFileName + QStringLiteral(".desktop"));
    QVERIFY(QFileInfo::exists(entry));
    QCOMPARE(desktopEntryValue(entry, QStringLiteral("StartupWMClass")),
             application.value(QStringLiteral("applicationName")).toString());

    QVERIFY2(norvo.closeWindow(), qPrintable(norvo.errorText()));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
