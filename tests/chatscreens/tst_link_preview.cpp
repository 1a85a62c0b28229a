// Link previews: the address a message links to, what a page says about itself, and the fetcher
// against the development service (one request per address, failures give no preview).

#include "DevServiceProcess.h"

#include "chat/LinkPreview.h"
#include "chat/LinkPreviewFetcher.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// A page server on 127.0.0.1 that sends the start of an HTML page with a title, and then either
// nothing more (the connection stays open) or endless filler as fast as the reader takes it.
class PageServer : public QObject {
public:
    // Two ways a page can go on after its start. With nothing, the Content-Length header promises
    // far more than is sent, so the reader keeps waiting. With endless, chunked encoding sends
    // chunk after chunk and never the final empty chunk.
    enum class Rest { nothing, endless };

    explicit PageServer(Rest rest) : m_rest(rest)
    {
        // One newConnection signal can stand for several waiting connections, so the loop takes
        // each of them until nextPendingConnection returns null.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    // No port is given, so the system picks a free one; link() reads it back through serverPort().
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString link() const { return QStringLiteral("http://127.0.0.1:%1/page.html").arg(m_server.serverPort()); }
    qint64 sent() const { return m_sent; }
    // True once the reader has closed the connection.
    bool closedByReader() const { return m_closed; }

private:
    // Each handler uses the socket as its context object, so all three go away with the socket.
    // readyRead answers the request, bytesWritten keeps the filler coming, and disconnected
    // records the close.
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // A request can arrive in several pieces, so bytes pile up until the blank line that
            // ends the header appears. m_request and m_answered belong to the server, not the
            // socket, so only the first complete head gets an answer.
            m_request += socket->readAll();
            if (!m_request.contains("\r\n\r\n") || m_answered)
                return;
            m_answered = true;
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n";
            // The header must name either a length or chunked encoding; which one is chosen
            // decides how the reader thinks the body ends.
            head += m_rest == Rest::endless ? "Transfer-Encoding: chunked\r\n\r\n" : "Content-Length: 100000000\r\n\r\n";
            const QByteArray page = "<html><head><title>A page without end</title></head><body>";
            // In chunked form each piece is preceded by its size in hex. The page start is 58
            // bytes, so it goes out as "3a\r\n", then the page, then "\r\n".
            head += m_rest == Rest::endless ? QByteArray::number(page.size(), 16) + "\r\n" + page + "\r\n" : page;
            write(socket, head);
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
            // Endless filler, never more than a little ahead of the reader.
            if (m_rest == Rest::endless && socket->bytesToWrite() < 64 * 1024) {
                const QByteArray filler(60 * 1024, 'x');
                // 60 * 1024 = 61440 bytes, so each chunk starts with "f000\r\n".
                write(socket, QByteArray::number(filler.size(), 16) + "\r\n" + filler + "\r\n");
            }
        });
        // deleteLater is used because the socket is still emitting this signal. The flag is set on
        // any disconnect, and in these tests only the reader ever closes.
        connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            m_closed = true;
            socket->deleteLater();
        });
    }
    // Counts bytes handed to the socket, not bytes the reader received, so sent() is an upper
    // bound on what was delivered.
    void write(QTcpSocket *socket, const QByteArray &bytes)
    {
        m_sent += bytes.size();
        socket->write(bytes);
    }

    QTcpServer m_server;
    Rest m_rest;
    QByteArray m_request;
    bool m_answered = false;
    bool m_closed = false;
    qint64 m_sent = 0;
};

} // namespace

class LinkPreviewTest : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase; the fetch tests build their addresses from its rootUrl().
    DevServiceProcess service;

private slots:
    void firstLink_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        // An address counts only with an http or https scheme, so a bare www host gives the empty
        // string.
        QTest::newRow("none") << "No address here, only www.example" << "";
        QTest::newRow("bare") << "See https://example.org/a?b=1#c for more" << "https://example.org/a?b=1#c";
        QTest::newRow("sentence end") << "Read http://example.org/page." << "http://example.org/page";
        QTest::newRow("markdown link") << "A [page](https://example.org/x_y) to read" << "https://example.org/x_y";
        QTest::newRow("angle brackets") << "<https://example.org/>, then" << "https://example.org/";
        QTest::newRow("bold") << "**https://example.org/b**" << "https://example.org/b";
        QTest::newRow("first of two") << "http://one.example/ and http://two.example/" << "http://one.example/";
        QTest::newRow("other scheme") << "ftp://example.org/file" << "";
        QTest::newRow("no host") << "https:// nothing" << "";
        QTest::newRow("upper-case scheme") << "Go to HTTPS://Example.org/Page now" << "HTTPS://Example.org/Page";
        // A scheme with no host after it is skipped, and the search goes on to the next address.
        QTest::newRow("empty address, then one") << "https:// or http://example.org/x" << "http://example.org/x";
        QTest::newRow("scheme inside a word") << "xhttps://example.org/" << "https://example.org/";
        QTest::newRow("repeated scheme prefix") << "httphttps://example.org/" << "https://example.org/";
        // The address stops at brackets, pipes, backticks and whitespace such as a tab. Trailing
        // sentence punctuation and markdown markers are left out too.
        QTest::newRow("ends at a delimiter") << "(http://example.org/a)|`b`" << "http://example.org/a";
        QTest::newRow("ends at a tab") << "http://example.org/a\tb" << "http://example.org/a";
        QTest::newRow("scheme at the very end") << "read http" << "";
        QTest::newRow("quoted reply") << "> Read http://127.0.0.1:8080/pages/preview.html please"
                                      << "http://127.0.0.1:8080/pages/preview.html";
    }
    void firstLink()
    {
        QFETCH(QString, text);
        QFETCH(QString, link);
        // The comparison is exact, so case and every character kept in the address must match.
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
        // The tag name is matched without regard to case and may carry attributes. Inner
        // whitespace is collapsed and trimmed, and name="description" is used when there is no
        // og:description.
        QTest::newRow("title only, spread over lines")
            << QByteArray("<html><head><TITLE lang=en>\n  A   page\n</TITLE><meta name=\"description\" content=\"Plain words\"></head>")
            << utf8 << "A page" << "" << "Plain words";
        QTest::newRow("image only") << QByteArray("<meta property=\"og:image\" content=\"https://cdn.example/p.jpg\">")
                                    << utf8 << "" << "https://cdn.example/p.jpg" << "";
        // An image whose scheme is not http or https is dropped, but the title still makes a
        // preview.
        QTest::newRow("image of another scheme is left out")
            << QByteArray("<title>T</title><meta property=\"og:image\" content=\"javascript:alert(1)\">") << utf8 << "T"
            << "" << "";
        // The content type names no charset, so the meta charset decides, and byte 0xe9 is read as
        // Latin-1.
        QTest::newRow("charset from the meta tag")
            << QByteArray("<meta charset=\"iso-8859-1\"><title>Caf\xe9</title>") << QByteArray("text/html") << "Café"
            << "" << "";
        // With no charset in the header or the page, the bytes are read as UTF-8.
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
        // The page URL is the base for relative image addresses, and the result is tested like an
        // optional before it is read.
        const auto preview = LinkPreview::readPage(html, QUrl("https://example.org/dir/page.html"), contentType);
        QVERIFY(preview);
        QCOMPARE(preview->value("title").toString(), title);
        QCOMPARE(preview->value("image").toMap().value("url").toString(), image);
        QCOMPARE(preview->value("description").toString(), description);
    }

    // With no usable title and no image there is no preview at all: whitespace-only or empty
    // titles count as none, and so does empty input.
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
        // The fetcher is a single shared instance, so each test clears it first. Otherwise cached
        // results and pending fetches from earlier tests would change the counts.
        fetcher.clearForTesting();
        QSignalSpy fetched(&fetcher, &LinkPreviewFetcher::fetched);
        const QString link = service.rootUrl() + "/pages/preview.html";
        fetcher.fetch(link);
        fetcher.fetch(link); // already on its way
        QVERIFY(fetcher.cached(link).isEmpty());
        QTRY_COMPARE(fetched.count(), 1);
        // The fetched signal carries the address first and the preview map second.
        const QVariantMap preview = fetched.at(0).at(1).toMap();
        QCOMPARE(fetched.at(0).at(0).toString(), link);
        QCOMPARE(preview.value("link").toString(), link);
        QCOMPARE(preview.value("title").toString(), QString("Norvo & friends: a page with a preview"));
        QCOMPARE(preview.value("image").toMap().value("url").toString(), service.rootUrl() + "/pages/preview.png");
        QCOMPARE(fetcher.cached(link), preview);

        fetcher.fetch(link); // known: nothing more is asked or told
        // qWait(0) runs pending events, so a queued second signal would have arrived before the
        // count is checked.
        QTest::qWait(0);
        QCOMPARE(fetched.count(), 1);
    }

    void failuresGiveNoPreview_data()
    {
        QTest::addColumn<QString>("path");
        // Covers a missing page, a response that is an image, and a plain-text response. Each one
        // must end with an empty map rather than no signal.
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
        // A failure leaves nothing in the cache, yet the fetcher still remembers the address, as
        // the repeat fetch below shows.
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
        // Closing after reading the port leaves an address where the connection is refused.
        closed.close(); // nothing listens there any more
        fetcher.fetch(link);
        QTRY_COMPARE(fetched.count(), 1);
        QVERIFY(fetched.at(0).at(1).toMap().isEmpty());
    }

    // A page that never ends is read up to the size limit only, and gives its preview; the
    // connection is closed rather than drained.
    void endlessPageIsCutAtTheLimit()
    {
        LinkPreviewFetcher &fetcher = LinkPreviewFetcher::instance();
        fetcher.clearForTesting();
        PageServer server(PageServer::Rest::endless);
        QVERIFY(server.listen());
        QSignalSpy fetched(&fetcher, &LinkPreviewFetcher::fetched);
        fetcher.fetch(server.link());
        // Reading up to the size limit over loopback can take longer than the default five-second
        // QTRY timeout, hence 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 1, 20000);
        QCOMPARE(fetched.at(0).at(1).toMap().value("title").toString(), QString("A page without end"));
        // This holds only if the fetcher closes the connection itself, since the server never
        // stops sending.
        QTRY_VERIFY(server.closedByReader());
        // What was sent at all is bounded by the limit, the reader's small buffer and the
        // sockets' buffers, not by the page.
        QVERIFY2(server.sent() < 32 * 1024 * 1024, qPrintable(QString::number(server.sent())));
    }

    // A page whose head comes and then nothing: the fetch ends at its deadline with what came,
    // and lets the connection go.
    void stalledPageEndsAtTheDeadline()
    {
        LinkPreviewFetcher &fetcher = LinkPreviewFetcher::instance();
        fetcher.clearForTesting();
        // A short deadline makes the stalled fetch finish quickly. It is restored before the
        // checks below, so a failing check does not leave later tests with 800 ms.
        fetcher.setDeadline(std::chrono::milliseconds(800));
        PageServer server(PageServer::Rest::nothing);
        QVERIFY(server.listen());
        QSignalSpy fetched(&fetcher, &LinkPreviewFetcher::fetched);
        fetcher.fetch(server.link());
        QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 1, 20000);
        fetcher.setDeadline(LinkPreviewFetcher::defaultDeadline);
        QCOMPARE(fetched.at(0).at(1).toMap().value("title").toString(), QString("A page without end"));
        // Once the deadline result has been reported, the address must no longer count as in
        // flight.
        QVERIFY(!fetcher.isPending(server.link()));
        QTRY_VERIFY(server.closedByReader());
    }
};

// The test class is declared in this file with Q_OBJECT, so its moc output is included here.
QTEST_MAIN(LinkPreviewTest)
#include "tst_link_preview.moc"
