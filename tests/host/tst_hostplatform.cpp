/*
 * Runs table-driven checks of platform arithmetic: window scaling by monitor DPI, proxy text built
 * from environment variables, proxy choice per URL, and lazy loading of the network-information
 * backend. Environments are supplied as a `std::map` through a lookup function, so the real
 * environment of the process plays no part.
 */
#include "NetworkConnectivity.h"
#include "ProxyText.h"
#include "windows/DpiScale.h"

#include <QFile>
#include <QTest>
#include <map>

using Environment = std::map<std::string, std::string>;
// Lets the `std::map` alias serve as a QTest data column.
Q_DECLARE_METATYPE(Environment)

// The platform arithmetic of the host that runs the same on every system.
class HostPlatformTest : public QObject {
    Q_OBJECT

private slots:
    // Each row scales the rect 10, 10, 960×640 by dpi/96 and drops any fraction. At 168 DPI, 10
    // becomes 17.5, truncated to 17. At 97 DPI, 640 becomes 646.67, truncated to 646.
    void initialWindowScalesWithMonitorDpi_data()
    {
        QTest::addColumn<unsigned>("dpi");
        QTest::addColumn<QRect>("physical");
        QTest::newRow("100 %") << 96u << QRect(10, 10, 960, 640);
        QTest::newRow("125 %") << 120u << QRect(12, 12, 1200, 800);
        QTest::newRow("150 %") << 144u << QRect(15, 15, 1440, 960);
        QTest::newRow("175 % truncates") << 168u << QRect(17, 17, 1680, 1120);
        QTest::newRow("odd DPI truncates") << 97u << QRect(10, 10, 970, 646);
    }

    void initialWindowScalesWithMonitorDpi()
    {
        QFETCH(unsigned, dpi);
        QFETCH(QRect, physical);
        const DpiScale::PixelRect rect = DpiScale::scaled(DpiScale::PixelRect{10, 10, 960, 640}, dpi);
        QCOMPARE(QRect(rect.x, rect.y, rect.width, rect.height), physical);
    }

    void proxyFromEnvironment_data()
    {
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QString>("proxy");
        QTest::newRow("nothing set") << Environment{} << "";
        QTest::newRow("same proxy for both schemes")
            << Environment{{"http_proxy", "http://proxy.lan:3128/"}, {"https_proxy", "http://proxy.lan:3128"}}
            << "proxy.lan:3128";
        QTest::newRow("all_proxy covers both") << Environment{{"ALL_PROXY", "proxy.lan:8080"}} << "proxy.lan:8080";
        QTest::newRow("per-scheme list")
            << Environment{{"HTTP_PROXY", "http://a.lan:80"}, {"https_proxy", "http://b.lan:443"}}
            << "http=a.lan:80;https=b.lan:443";
        QTest::newRow("only https") << Environment{{"https_proxy", "b.lan:443"}} << "https=b.lan:443";
        QTest::newRow("lower case wins") << Environment{{"http_proxy", "low:1"}, {"HTTP_PROXY", "up:2"}} << "http=low:1";
        QTest::newRow("socks keeps its scheme") << Environment{{"all_proxy", "socks5://s.lan:1080"}}
                                                << "socks5://s.lan:1080";
        QTest::newRow("blank value is unset") << Environment{{"http_proxy", "  "}} << "";
    }

    void proxyFromEnvironment()
    {
        QFETCH(Environment, environment);
        QFETCH(QString, proxy);
        // An unset name reads as an empty string.
        const std::string text = ProxyText::fromEnvironment([&](const char *name) {
            const auto it = environment.find(name);
            return it == environment.end() ? std::string() : it->second;
        });
        QCOMPARE(QString::fromStdString(text), proxy);
    }

    // A proxy text without `=` applies to any scheme. A list is matched case-insensitively on the
    // URL's scheme, with `;` or a space between entries. A list lacking that scheme gives an empty
    // result, meaning no proxy.
    void proxyForUrl_data()
    {
        QTest::addColumn<QString>("proxyText");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("proxy");
        QTest::newRow("single proxy for any scheme") << "p.lan:3128" << "https://api.openai.com/v1" << "p.lan:3128";
        QTest::newRow("no proxy") << "" << "https://api.openai.com" << "";
        QTest::newRow("list entry of the scheme") << "http=a:80;https=b:443" << "https://api.openai.com" << "b:443";
        QTest::newRow("list entry, any case") << "HTTP=a:80 HTTPS=b:443" << "http://x" << "a:80";
        QTest::newRow("list without the scheme goes direct") << "http=a:80" << "https://api.openai.com" << "";
    }

    void proxyForUrl()
    {
        QFETCH(QString, proxyText);
        QFETCH(QString, url);
        QFETCH(QString, proxy);
        QCOMPARE(QString::fromStdString(ProxyText::forUrl(proxyText.toStdString(), url.toStdString())), proxy);
    }

    // Registration loads no backend (no plug-in, none of their libraries); the first question
    // does, and the service answers what the backend says, Unknown when none could start.
    void connectivityLoadsItsBackendAtTheFirstQuestion()
    {
        using Reachability = QNetworkInformation::Reachability;
        // Asking before registration gives `Unknown` and must not load a plug-in either.
        QCOMPARE(NetworkConnectivity::reachability(), Reachability::Unknown);
        QVERIFY(!backendPluginMapped());

        NetworkConnectivity::registerService();
        QVERIFY(!backendPluginMapped());
        QVERIFY(!QNetworkInformation::instance());

        const Reachability answer = NetworkConnectivity::reachability();
        QVERIFY(backendPluginMapped());
        const QNetworkInformation *backend = QNetworkInformation::instance();
        // When no backend could start, `instance()` is null and the expected answer is `Unknown`.
        QCOMPARE(answer, backend ? backend->reachability() : Reachability::Unknown);
        // A second query must repeat the first answer.
        QCOMPARE(NetworkConnectivity::reachability(), answer);
    }

private:
    // Whether one of Qt's network-information plug-ins is mapped into this process.
    static bool backendPluginMapped()
    {
        // `/proc/self/maps` lists every file mapped into this Linux process. The test stops
        // outright if it cannot read the file, since it could not decide either way.
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            qFatal("cannot read /proc/self/maps");
        return maps.readAll().contains("/networkinformation/");
    }
};

// The test uses a `QCoreApplication`, with no GUI.
QTEST_GUILESS_MAIN(HostPlatformTest)
#include "tst_hostplatform.moc"
