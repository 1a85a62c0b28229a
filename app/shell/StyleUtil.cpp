#include "StyleUtil.h"

#include "core/Platform.h"

#include <QJSEngine>
#include <algorithm>
#include <cmath>

namespace {
bool onWindows()
{
    return Platform::instance().operatingSystem() == QLatin1String("windows");
}
} // namespace

qreal fontSizeOf(NorvoTextFontSize step)
{
    switch (step) {
    case NorvoTextFontSize::headLine:
        return 17;
    case NorvoTextFontSize::title:
        return 16;
    case NorvoTextFontSize::subHeadLine:
        return 15;
    case NorvoTextFontSize::caption:
        return 13;
    }
    return 15;
}

NorvoTextStyle norvoStyle(const NorvoStyleOptions &options)
{
    NorvoTextStyle style;
    style.color = options.color;
    style.fontSize = options.norvoFontSize ? fontSizeOf(*options.norvoFontSize) : options.fontSize;
    style.fontWeight = options.fontWeight == 500 && onWindows() ? 400 : options.fontWeight;
    style.height = options.height;
    style.underline = options.underline;
    style.decorationColor = options.decorationColor;
    return style;
}

StyleUtil &StyleUtil::instance()
{
    static StyleUtil *util = new StyleUtil; // lives until the process ends
    return *util;
}

StyleUtil *StyleUtil::create(QQmlEngine *, QJSEngine *)
{
    StyleUtil *util = &instance();
    QJSEngine::setObjectOwnership(util, QJSEngine::CppOwnership);
    return util;
}

int StyleUtil::mediumFontWeight()
{
    return onWindows() ? 400 : 500;
}

QString StyleUtil::assetPath(const QString &name)
{
    return QStringLiteral("packages/") + QStringLiteral("assets") + QLatin1Char('/') + name;
}

QString StyleUtil::imagePath(const QString &name)
{
    return assetPath(QStringLiteral("image/") + name + QLatin1Char('.') + QStringLiteral("png"));
}

QUrl StyleUtil::assetUrl(const QString &name)
{
    return QUrl(QStringLiteral("qrc:/") + assetPath(name));
}

QUrl StyleUtil::imageUrl(const QString &name, const QColor &tint)
{
    QString url = QStringLiteral("image://norvoasset/") + name;
    if (tint.isValid() && tint.alpha() > 0)
        url += QLatin1Char('/') + tint.name(QColor::HexArgb).mid(1);
    return QUrl(url);
}

QFont StyleUtil::font(int step, qreal fontSize, int weight)
{
    NorvoStyleOptions options;
    if (step >= int(NorvoTextFontSize::headLine) && step <= int(NorvoTextFontSize::caption))
        options.norvoFontSize = NorvoTextFontSize(step);
    options.fontSize = fontSize;
    options.fontWeight = weight;
    const NorvoTextStyle style = norvoStyle(options);
    QFont font;
    font.setPixelSize(qMax(1, qRound(style.fontSize)));
    font.setWeight(QFont::Weight(style.fontWeight));
    return font;
}

QRectF StyleUtil::customTrackRect(qreal sliderWidth, qreal sliderHeight, qreal trackHeight)
{
    const qreal height = trackHeight > 0 ? trackHeight : 1;
    return QRectF(0, (sliderHeight - height) / 2, sliderWidth, height);
}

QSizeF StyleUtil::desktopPanelSize(qreal windowWidth, qreal windowHeight)
{
    const qreal width = std::round(windowWidth * 0.52);
    const qreal tallest = std::max<qreal>(0, windowHeight - 2 * desktopPanelMargin);
    return {width, std::min<qreal>(std::round(width * 0.95), tallest)};
}
