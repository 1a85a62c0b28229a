#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

// Link previews of the conversation: which address a message links to, and what a fetched page
// says about itself. Plain functions of their input, so that tests reach them without a network.
namespace LinkPreview {

// The first http or https address in `text` (Markdown link targets and bare addresses alike),
// without the punctuation that ends a sentence after it; "" when there is none.
QString firstLink(const QString &text);

// What a page tells about itself: the Open Graph title, description and image ("og:title",
// "og:description", "og:image"), else its <title> and description meta tag. A relative image
// address is resolved against `pageUrl`. None when the page gives neither a title nor an image.
// The result is the message's preview data: {"link", "title", "description", "image": {"url"}}.
std::optional<QVariantMap> readPage(const QByteArray &html, const QUrl &pageUrl, const QByteArray &contentType = {});

// The page's text: the charset of the content type or of a meta tag, UTF-8 otherwise.
QString decodePage(const QByteArray &html, const QByteArray &contentType);

// Replaces the character references a title or attribute may hold (&amp; &#39; &#x27; ...).
QString decodeEntities(const QString &text);

} // namespace LinkPreview
