#include "LinkPreviewFetcher.h"

#include "LinkPreview.h"
#include "core/UrlLauncher.h"
#include "network/NetUtils.h"

#include <QJSEngine>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isHtml(const QByteArray &contentType)
{
    const QByteArray type = contentType.split(';').constFirst().trimmed().toLower();
    return type.isEmpty() || type == "text/html" || type == "application/xhtml+xml";
}

} // namespace

LinkPreviewFetcher::LinkPreviewFetcher(QObject *parent) : QObject(parent) {}

LinkPreviewFetcher &LinkPreviewFetcher::instance()
{
    static LinkPreviewFetcher *fetcher = new LinkPreviewFetcher;
    return *fetcher;
}

LinkPreviewFetcher *LinkPreviewFetcher::create(QQmlEngine *, QJSEngine *)
{
    LinkPreviewFetcher *fetcher = &instance();
    QJSEngine::setObjectOwnership(fetcher, QJSEngine::CppOwnership);
    return fetcher;
}

QString LinkPreviewFetcher::firstLink(const QString &text)
{
    return LinkPreview::firstLink(text);
}

QVariantMap LinkPreviewFetcher::cached(const QString &link) const
{
    return m_cache.value(link);
}

void LinkPreviewFetcher::fetch(const QString &link)
{
    if (link.isEmpty() || m_cache.contains(link) || m_pending.contains(link))
        return;
    const QUrl url(link);
    if (!isWebAddress(url)) {
        m_cache.insert(link, {});
        return;
    }
    m_pending.insert(link);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setRawHeader("Accept", "text/html,application/xhtml+xml;q=0.9,*/*;q=0.1");
    request.setTransferTimeout(0);

    QNetworkAccessManager *client = NetUtils::createClient();
    QNetworkReply *reply = client->get(request);
    // Without a limit the network layer reads the whole page ahead into memory, however long it is.
    reply->setReadBufferSize(readBufferBytes);
    NetUtils::watchTimeouts(reply, NetUtils::timeouts());
    const int generation = m_generation;
    QPointer<LinkPreviewFetcher> self(this);

    // The page as far as it has been read; `cut`: the rest was not waited for (past the size
    // limit or the deadline), so what came is all there will be.
    struct Page {
        QByteArray head;
        bool cut = false;
    };
    auto page = std::make_shared<Page>();
    const auto readMore = [reply, page] {
        page->head += reply->read(maxPageBytes - page->head.size());
        if (page->head.size() >= maxPageBytes && !page->cut) {
            page->cut = true;
            reply->abort();
        }
    };

    // A page that is not HTML is not read further.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        // A refused request ends by itself; a page of another kind is cut off.
        if (NetUtils::hasSuccessStatus(reply) && !isHtml(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()))
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, readMore);
    // A server that sends the head of a page and then nothing must not hold the connection.
    QTimer::singleShot(m_deadline, reply, [reply, page] {
        if (!reply->isRunning())
            return;
        page->cut = NetUtils::hasSuccessStatus(reply); // a page on its way is read as far as it came
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, client, [self, client, reply, link, url, generation, page, readMore] {
        reply->deleteLater();
        client->deleteLater();
        if (!self || generation != self->m_generation)
            return;
        const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        const QUrl pageUrl = reply->url().isValid() ? reply->url() : url; // after redirects
        std::optional<QVariantMap> preview;
        if (page->cut) {
            preview = LinkPreview::readPage(page->head, pageUrl, contentType);
        } else if (!NetUtils::transportFailure(reply) && isHtml(contentType)) {
            readMore();
            preview = LinkPreview::readPage(page->head, pageUrl, contentType);
        }
        // Failures of any kind simply mean no preview.
        QVariantMap data = preview.value_or(QVariantMap());
        if (!data.isEmpty())
            data.insert(QStringLiteral("link"), link);
        self->finish(link, data);
    });
}

void LinkPreviewFetcher::finish(const QString &link, const QVariantMap &preview)
{
    m_pending.remove(link);
    m_cache.insert(link, preview);
    emit fetched(link, preview);
}

bool LinkPreviewFetcher::openLink(const QString &link)
{
    const QUrl url(link);
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return url.isValid() && UrlLauncher::open(url);
    return isWebAddress(url) && UrlLauncher::open(url);
}

void LinkPreviewFetcher::clearForTesting()
{
    ++m_generation;
    m_cache.clear();
    m_pending.clear();
}
