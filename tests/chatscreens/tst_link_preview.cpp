// Link previews: the address a message links to, what a page says about itself, and the fetcher
// against the development service (one request per address, failures give no preview).

#include "DevServiceProcess.h"

#include "chat/LinkPreview.h"
#include "chat/LinkPreviewFetcher.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

class LinkPreviewTest : public QObject {
    Q_OBJECT

private:
    DevServiceProcess service;

private slots:
    void firstLink_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::newRow("none") << "No address here, only www.example" << "";
        QTest::newRow("bare") << "See https://example.org/a?b=1#c for more" << "https://example.org/a?b=1#c";
        QTest::newRow("sentence end") << "Read http://example.org/page." << "http://example.org/page";
        QTest::newRow("markdown link") << "A [page](https://example.org/x_y) to read" << "https://example.org/x_y";
        QTest::newRow("angle brackets") << "<https://example.org/>, then" << "https://example.org/";
        QTest::newRow("bold") << "**https://example.org/b**" << "https://example.org/b";
        QTest::newRow("first of two") << "http://one.example/ and http://two.example/" << "http://one.example/";
        QTest::newRow("other scheme") << "ftp://example.org/file" << "";
        QTest::newRow("no host") << "https:// nothing" << "";
        QTest::newRow("quoted reply") << "> Read http://127.0.0.1:8080/pages/preview.html please"
                                      << "http://127.0.0.1:8080/pages/preview.html";
    }
    void firstLink()
    {
        QFETCH(QString, text);
        QFETCH(QString, link);
        QCOMPARE(LinkPreview::firstLink(text), link);
    }

    void readPage_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("description");
        const QByteArray utf8 = "text/html; charset=utf-8";
        QTest::newRow("open graph")
            << QByteArray("<head><title>Plain</title><meta property=\"og:title\" content=\"Rich &amp; &#39;quoted&#x27;\">"
                          "<meta content='/img/a.png' property='og:image'><meta property=\"og:description\" content=\"About\"></head>")
            << utf8 << "Rich & 'quoted'" << "https://example.org/img/a.png" << "About";
        QTest::newRow("title only, spread over lines")
            << QByteArray("<html><head><TITLE lang=en>\n  A   page\n</TITLE><meta name=\"description\" content=\"Plain words\"></head>")
            << utf8 << "A page" << "" << "Plain words";
        QTest::newRow("image only") << QByteArray("<meta property=\"og:image\" content=\"https://cdn.example/p.jpg\">")
                                    << utf8 << "" << "https://cdn.example/p.jpg" << "";
        QTest::newRow("image of another scheme is left out")
            << QByteArray("<title>T</title><meta property=\"og:image\" content=\"javascript:alert(1)\">") << utf8 << "T"
            << "" << "";
        QTest::newRow("charset from the meta tag")
            << QByteArray("<meta charset=\"iso-8859-1\"><title>Caf\xe9</title>") << QByteArray("text/html") << "Café"
            << "" << "";
        QTest::newRow("UTF-8 without a charset") << QByteArray("<title>\xe4\xbd\xa0\xe5\xa5\xbd</title>") << QByteArray()
                                                 << "你好" << "" << "";
    }
    void readPage()
    {
        QFETCH(QByteArray, html);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, title);
        QFETCH(QString, image);
        QFETCH(QString, description);
        const auto preview = LinkPreview::readPage(html, QUrl("https://example.org/dir/page.html"), contentType);
        QVERIFY(preview);
        QCOMPARE(preview->value("title").toString(), title);
        QCOMPARE(preview->value("image").toMap().value("url").toString(), image);
        QCOMPARE(preview->value("description").toString(), description);
    }

    void pageWithoutTitleOrImageGivesNone()
    {
        QVERIFY(!LinkPreview::readPage("<html><body><p>Nothing</p></body></html>", QUrl("https://example.org/")));
        QVERIFY(!LinkPreview::readPage("<title>   </title><meta property=\"og:title\" content=\"\">", QUrl("https://example.org/")));
        QVERIFY(!LinkPreview::readPage(QByteArray(), QUrl("https://example.org/")));
    }

    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
    }

    void fetchesOncePerAddress()
    {
        LinkPreviewFetcher &fetcher = LinkPreviewFetcher::instance();
        fetcher.clearForTesting();
        QSignalSpy fetched(&fetcher, &LinkPreviewFetcher::fetched);
        const QString link = service.rootUrl() + "/pages/preview.html";
        fetcher.fetch(link);
        fetcher.fetch(link); // already on its way
        QVERIFY(fetcher.cached(link).isEmpty());
        QTRY_COMPARE(fetched.count(), 1);
        const QVariantMap preview = fetched.at(0).at(1).toMap();
        QCOMPARE(fetched.at(0).at(0).toString(), link);
        QCOMPARE(preview.value("link").toString(), link);
        QCOMPARE(preview.value("title").toString(), QString("Norvo & friends: a page with a preview"));
        QCOMPARE(preview.value("image").toMap().value("url").toString(), service.rootUrl() + "/pages/preview.png");
        QCOMPARE(fetcher.cached(link), preview);

        fetcher.fetch(link); // known: nothing more is asked or told
        QTest::qWait(0);
        QCOMPARE(fetched.count(), 1);
    }

    void failuresGiveNoPreview_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("not found") << "/pages/missing.html";
        QTest::newRow("an image, not a page") << "/pages/preview.png";
        QTest::newRow("plain text") << "/";
    }
    void failuresGiveNoPreview()
    {
        QFETCH(QString, path);
        LinkPreviewFetcher &fetcher = LinkPreviewFetcher::instance();
        fetcher.clearForTesting();
        QSignalSpy fetched(&fetcher, &LinkPreviewFetcher::fetched);
        const QString link = service.rootUrl() + path;
        fetcher.fetch(link);
        QTRY_COMPARE(fetched.count(), 1);
        QVERIFY(fetched.at(0).at(1).toMap().isEmpty());
        QVERIFY(fetcher.cached(link).isEmpty());
        fetcher.fetch(link); // a page known to give none is not asked for again
        QTest::qWait(0);
        QCOMPARE(fetched.count(), 1);
    }

    void unreachableServerGivesNoPreview()
    {
        LinkPreviewFetcher &fetcher = LinkPreviewFetcher::instance();
        fetcher.clearForTesting();
        QSignalSpy fetched(&fetcher, &LinkPreviewFetcher::fetched);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString link = QStringLiteral("http://127.0.0.1:%1/page.html").arg(closed.serverPort());
        closed.close(); // nothing listens there any more
        fetcher.fetch(link);
        QTRY_COMPARE(fetched.count(), 1);
        QVERIFY(fetched.at(0).at(1).toMap().isEmpty());
    }
};

QTEST_MAIN(LinkPreviewTest)
#include "tst_link_preview.moc"
