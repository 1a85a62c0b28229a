/*
 * Finds the first web address in message text and builds a link preview from raw page bytes.
 * readPage decodes the head of the page by its charset and collects Open Graph and description
 * meta tags. It falls back to the title element, resolves the image against the page address, and
 * returns link, title, description and an optional image, or nothing when there is neither a title
 * nor an image. Every value taken from the page has its entities decoded and its whitespace
 * collapsed.
 */
#include "LinkPreview.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// The part of a page that is read: the head and the start of the body hold what a preview needs.
constexpr qsizetype readLimit = 512 * 1024;

QString simplified(const QString &text)
{
    return LinkPreview::decodeEntities(text).simplified();
}

// The attributes of one tag, names in lower case.
QVariantMap attributesOf(const QString &tag)
{
    // Groups 2, 3 and 4 capture a double-quoted, single-quoted or bare value. When a tag repeats
    // an attribute, its first occurrence is kept.
    static const QRegularExpression attribute(
        QStringLiteral(R"re(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"));
    QVariantMap attributes;
    for (auto it = attribute.globalMatch(tag); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString value = match.captured(2);
        if (match.capturedStart(3) >= 0)
            value = match.captured(3);
        else if (match.capturedStart(4) >= 0)
            value = match.captured(4);
        const QString name = match.captured(1).toLower();
        if (!attributes.contains(name))
            attributes.insert(name, value);
    }
    return attributes;
}

QByteArray charsetOf(const QByteArray &contentType)
{
    static const QRegularExpression charset(QStringLiteral(R"re(charset\s*=\s*["']?([-A-Za-z0-9_:.]+))re"),
                                            QRegularExpression::CaseInsensitiveOption);
    // For text/html; charset=utf-8 this yields utf-8; a value with no charset parameter yields an
    // empty array.
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(contentType));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// Whether `c` may be part of an address in running text: anything but ASCII white space and the
// characters that delimit an address in text or Markdown.
bool isAddressCharacter(QChar c)
{
    return !QStringView(u" \t\n\v\f\r<>\"'`()[]{}|\\^").contains(c);
}

// The first "http://" or "https://" (in any case) followed by at least one address character, up
// to the first character that is not one. Plain character code: it runs for every reply shown, and
// a regular expression would page the expression library's code in for every chat opened.
QString firstAddress(const QString &text)
{
    for (qsizetype at = text.indexOf(u"http", 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(u"http", at + 1, Qt::CaseInsensitive)) {
        qsizetype end = at + 4;
        if (end < text.size() && text[end].toLower() == u's')
            ++end;
        if (!QStringView(text).sliced(end).startsWith(u"://"))
            continue;
        const qsizetype start = end + 3;
        end = start;
        while (end < text.size() && isAddressCharacter(text[end]))
            ++end;
        if (end > start)
            return text.sliced(at, end - at);
    }
    return {};
}

} // namespace

QString LinkPreview::firstLink(const QString &text)
{
    QString link = firstAddress(text);
    // A sentence or Markdown emphasis may end right after the address.
    while (!link.isEmpty() && QStringLiteral(".,;:!?*_~").contains(link.back()))
        link.chop(1);
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return link;
}

QString LinkPreview::decodeEntities(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    // A reference is numeric (up to seven decimal or six hex digits) or named with two to six
    // letters. A match with no replacement is skipped, so &copy; stays in the output as written.
    static const QRegularExpression reference(QStringLiteral(R"re(&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,6});)re"));
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QString(QChar(0xa0))},
        {QStringLiteral("mdash"), QString(QChar(0x2014))}, {QStringLiteral("ndash"), QString(QChar(0x2013))},
        {QStringLiteral("hellip"), QString(QChar(0x2026))},
    };
    QString out;
    qsizetype last = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        QString replacement;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Only code points from 1 to 0x10FFFF outside the surrogate range are accepted, so
            // &#65; becomes A while &#0; and &#xD800; stay as written.
            if (ok && code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff)) {
                const char32_t character = code;
                replacement = QString::fromUcs4(&character, 1);
            }
        } else {
            replacement = named.value(name.toLower());
        }
        if (replacement.isEmpty())
            continue; // an unknown reference stays as written
        // Copies the unchanged text since the previous replacement, then the replacement; last
        // marks where copying resumes, and the tail after the final match is added after the loop.
        out += QStringView(text).mid(last, match.capturedStart(0) - last);
        out += replacement;
        last = match.capturedEnd(0);
    }
    out += QStringView(text).mid(last);
    return out;
}

QString LinkPreview::decodePage(const QByteArray &html, const QByteArray &contentType)
{
    const QByteArray head = html.left(readLimit);
    QByteArray charset = charsetOf(contentType);
    // The Content-Type header wins. Otherwise a meta charset within the first 4096 bytes is used,
    // and UTF-8 when neither names one.
    if (charset.isEmpty()) {
        static const QRegularExpression metaCharset(QStringLiteral(R"re(<meta[^>]+charset\s*=\s*["']?([-A-Za-z0-9_:.]+))re"),
                                                    QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = metaCharset.match(QString::fromLatin1(head.left(4096)));
        if (match.hasMatch())
            charset = match.captured(1).toLatin1();
    }
    if (charset.isEmpty())
        charset = QByteArrayLiteral("UTF-8");
    QStringDecoder decoder(charset.constData());
    // A charset name the decoder does not know falls back to UTF-8 rather than failing.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    // A preview is a courtesy: bad bytes become replacement characters rather than no preview.
    return decoder.decode(head);
}

std::optional<QVariantMap> LinkPreview::readPage(const QByteArray &html, const QUrl &pageUrl, const QByteArray &contentType)
{
    const QString page = decodePage(html, contentType);
    static const QRegularExpression metaTag(QStringLiteral(R"re(<meta\b[^>]*>)re"), QRegularExpression::CaseInsensitiveOption);
    QString title, description, image, plainDescription;
    for (auto it = metaTag.globalMatch(page); it.hasNext();) {
        const QVariantMap attributes = attributesOf(it.next().captured(0));
        // A present property attribute names the tag, otherwise name does, so og: tags and the
        // plain description tag are matched through one key.
        const QString key = attributes.value(QStringLiteral("property"), attributes.value(QStringLiteral("name")))
                                .toString()
                                .toLower();
        const QString content = simplified(attributes.value(QStringLiteral("content")).toString());
        // Tags with blank content are skipped. Each key keeps its first non-empty value, so a
        // later duplicate og:title does not replace an earlier one.
        if (content.isEmpty())
            continue;
        if (key == QLatin1String("og:title") && title.isEmpty())
            title = content;
        else if (key == QLatin1String("og:description") && description.isEmpty())
            description = content;
        else if ((key == QLatin1String("og:image") || key == QLatin1String("og:image:url")) && image.isEmpty())
            image = content;
        else if (key == QLatin1String("description") && plainDescription.isEmpty())
            plainDescription = content;
    }
    if (title.isEmpty()) {
        // The title element is read only when there is no og:title. The lazy match stops at the
        // first closing tag, and the dot also matches line breaks.
        static const QRegularExpression titleTag(QStringLiteral(R"re(<title\b[^>]*>(.*?)</title\s*>)re"),
                                                 QRegularExpression::CaseInsensitiveOption
                                                     | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = titleTag.match(page);
        if (match.hasMatch())
            title = simplified(match.captured(1));
    }
    // og:description wins over the plain description tag whatever their order in the page.
    if (description.isEmpty())
        description = plainDescription;
    QString imageUrl;
    if (!image.isEmpty()) {
        const QUrl resolved = pageUrl.resolved(QUrl(image));
        const QString scheme = resolved.scheme().toLower();
        if (resolved.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            imageUrl = resolved.toString();
    }
    if (title.isEmpty() && imageUrl.isEmpty())
        return std::nullopt;
    // Title and description are cut to 300 and 500 characters; the image, when present, is a
    // nested map under url.
    QVariantMap preview{{QStringLiteral("link"), pageUrl.toString()},
                        {QStringLiteral("title"), title.left(300)},
                        {QStringLiteral("description"), description.left(500)}};
    if (!imageUrl.isEmpty())
        preview.insert(QStringLiteral("image"), QVariantMap{{QStringLiteral("url"), imageUrl}});
    return preview;
}
