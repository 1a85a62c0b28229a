/*
 * Links messages to the shared fetcher: request answers from its cache at once or records the
 * message under the link. The fetched signal hands the preview to every message recorded for that
 * link.
 */
#include "ReplyLinkPreviews.h"

#include "LinkPreviewFetcher.h"

ReplyLinkPreviews::ReplyLinkPreviews(QObject *parent) : QObject(parent)
{
    connect(&LinkPreviewFetcher::instance(), &LinkPreviewFetcher::fetched, this,
            [this](const QString &link, const QVariantMap &preview) {
                // The link's waiters are removed even when no preview came, so none is told twice.
                const QStringList waiting = m_waiting.take(link);
                if (preview.isEmpty())
                    return; // the page gave no preview
                for (const QString &messageId : waiting)
                    emit arrived(messageId, preview);
            });
}

void ReplyLinkPreviews::request(const QString &messageId, const QString &link)
{
    LinkPreviewFetcher &fetcher = LinkPreviewFetcher::instance();
    const QVariantMap known = fetcher.cached(link);
    if (!known.isEmpty()) {
        emit arrived(messageId, known);
        return;
    }
    QStringList &waiting = m_waiting[link];
    // A message that asks twice for one link is still told once.
    if (!waiting.contains(messageId))
        waiting.append(messageId);
    fetcher.fetch(link); // asks only once per address; a page known to give none ends here
    // A link left neither cached nor pending after fetch has no waiting entry kept for it.
    if (fetcher.cached(link).isEmpty() && !fetcher.isPending(link))
        m_waiting.remove(link);
}
