// The real `norvo` program at its start: the very first request of a fresh, signed-out start as the
// service receives it, byte for byte, and a start-up that fails saying why.

#include "FakeNorvoService.h"
#include "NorvoProcess.h"
#include "core/Platform.h"
#include "network/NetUtils.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The program started on an empty home folder against a fake service.
struct FreshStart {
    FakeNorvoService service;
    QTemporaryDir home;
    NorvoProcess norvo{QStringLiteral(NORVO_PROGRAM_PATH), home.filePath("config"), home.filePath("documents"),
                       QStringLiteral("http://127.0.0.1:%1").arg(service.port())};
};

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT

private slots:
    // Signed out there is no token: the header is sent all the same, with an empty value.
    void firstRequestOfAFreshStart()
    {
        FreshStart fresh;
        QVERIFY(fresh.home.isValid());
        FakeNorvoService &service = fresh.service;
        NorvoProcess &norvo = fresh.norvo;
        QVERIFY2(norvo.start(), qPrintable(norvo.errorText()));
        QTRY_VERIFY_WITH_TIMEOUT(!service.requests().isEmpty(), 15000);

        const ReceivedRequest &first = service.requests().first();
        const QByteArray body = NetUtils::encodeBody(nlohmann::ordered_json::object());
        const QByteArray expected = "POST /norvo/appConfig HTTP/1.1\r\n"
                                    "Host: 127.0.0.1:" + QByteArray::number(service.port()) + "\r\n"
                                    "Token: \r\n"
                                    "version: 1.4.0\r\n"
                                    "languageCode: en\r\n"
                                    "platform: linux\r\n"
                                    "systemVersion: " + Platform::instance().operatingSystemVersion().toUtf8() + "\r\n"
                                    "Content-Type: application/json\r\n"
                                    "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                                    "Connection: Keep-Alive\r\n"
                                    "Accept-Encoding: zstd, br, gzip, deflate\r\n"
                                    "Accept-Language: en-US,*\r\n"
                                    "User-Agent: Mozilla/5.0\r\n";
        QCOMPARE(first.head, expected);
        QCOMPARE(first.rawBody, body);
        QVERIFY(norvo.closeWindow());
    }

    // What a start does not use it does not load: the network-information backend (nothing asks
    // for reachability) and the image-format plug-ins (the window's images are PNG, read by Qt
    // itself), each of which brings libraries of its own into memory.
    void aStartLoadsNoPlugInItDoesNotUse()
    {
        FreshStart fresh;
        QVERIFY(fresh.home.isValid());
        NorvoProcess &norvo = fresh.norvo;
        QVERIFY2(norvo.start(), qPrintable(norvo.errorText()));
        QVERIFY(norvo.waitShown(NorvoProcess::named("windowMenuBar")));
        QVERIFY(norvo.waitShown(NorvoProcess::showing("Chats")));

        QFile maps(QStringLiteral("/proc/%1/maps").arg(norvo.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Quick.so"));
        QVERIFY2(!mapped.contains("/networkinformation/"), "a network-information plug-in is loaded");
        QVERIFY2(!mapped.contains("/imageformats/"), "an image-format plug-in is loaded");
        // The first screens are placed by anchors and positioners.
        QVERIFY2(!mapped.contains("libQt6QuickLayouts"), "Qt Quick Layouts is loaded");
        QVERIFY(norvo.closeWindow());
    }

    // A start that cannot show its window says so on standard error, with the reason, and ends
    // with status 1.
    void aFailedStartSaysWhy_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("the preferences cannot be read") << "The preferences file cannot be read";
    }
    void aFailedStartSaysWhy()
    {
        QFETCH(QString, reason);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_QUICK_BACKEND", "software");
        environment.insert("NORVO_SERVICE_URL", "http://127.0.0.1:9/norvo/");
        environment.insert("NORVO_DOCUMENTS_DIR", home.filePath("documents"));
        environment.insert("NORVO_CONFIG_DIR", home.filePath("config"));
        environment.remove("NORVO_DEBUG");
        environment.remove("NORVO_E2E_SOCKET");
        QVERIFY(QDir(home.path()).mkpath("config/preferences.ini")); // a folder, not a file
        QProcess norvo;
        norvo.setProcessEnvironment(environment);
        norvo.start(QStringLiteral(NORVO_PROGRAM_PATH), {});
        QVERIFY(norvo.waitForFinished(30000));
        const QString errors = QString::fromUtf8(norvo.readAllStandardError());
        QCOMPARE(norvo.exitCode(), 1);
        const qsizetype said = errors.indexOf("Failed to create view controller.\n");
        QVERIFY2(said >= 0, qPrintable(errors));
        QVERIFY2(errors.indexOf(reason, said) > said, qPrintable(errors));
    }
};

QTEST_MAIN(TestProgramStart)
#include "tst_program_start.moc"
