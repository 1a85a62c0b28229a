#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;

// The four text size steps; by position 17, 16, 15 and 13 pixels.
enum class NorvoTextFontSize { headLine, title, subHeadLine, caption };

// What `norvoStyle` builds: the text style of the application's own screens.
struct NorvoTextStyle {
    QColor color;
    qreal fontSize = 15;
    int fontWeight = 400;
    std::optional<qreal> height; // line height factor
    bool underline = false;
    QColor decorationColor;
};

struct NorvoStyleOptions {
    std::optional<NorvoTextFontSize> norvoFontSize;
    QColor color;
    bool underline = false;
    QColor decorationColor;
    qreal fontSize = 15;
    int fontWeight = 400;
    std::optional<qreal> height;
};

// A given size step replaces `fontSize`; on Windows medium (500) becomes regular (400).
NorvoTextStyle norvoStyle(const NorvoStyleOptions &options);
qreal fontSizeOf(NorvoTextFontSize step);

// The shared style helpers for QML and C++.
class StyleUtil : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int mediumFontWeight READ mediumFontWeight CONSTANT)
public:
    enum FontSizeStep {
        HeadLine = int(NorvoTextFontSize::headLine),
        Title = int(NorvoTextFontSize::title),
        SubHeadLine = int(NorvoTextFontSize::subHeadLine),
        Caption = int(NorvoTextFontSize::caption),
        NoStep = -1,
    };
    Q_ENUM(FontSizeStep)

    static StyleUtil &instance();
    static StyleUtil *create(QQmlEngine *, QJSEngine *);

    // 400 on Windows, 500 elsewhere.
    static int mediumFontWeight();

    // "packages/assets/<name>".
    Q_INVOKABLE static QString assetPath(const QString &name);
    // assetPath("image/<name>.png"), whatever extension the caller has in mind.
    Q_INVOKABLE static QString imagePath(const QString &name);
    // Where an asset is among the application's resources.
    Q_INVOKABLE static QUrl assetUrl(const QString &name);
    // The image of `name`, tinted with `tint` when it is valid (see AssetImageProvider).
    Q_INVOKABLE static QUrl imageUrl(const QString &name, const QColor &tint = QColor());

    // The font of norvoStyle for QML: `step` NoStep keeps `fontSize`.
    Q_INVOKABLE static QFont font(int step = NoStep, qreal fontSize = 15, int weight = 400);

    // The full-width slider track: the whole width from the left edge, `trackHeight` high (1 when
    // not positive), centred vertically.
    Q_INVOKABLE static QRectF customTrackRect(qreal sliderWidth, qreal sliderHeight, qreal trackHeight);

    // The desktop panels (sign-in, settings, account): 52 % of the window wide and 95 % of that
    // high, but never taller than the window less `desktopPanelMargin` above and below.
    Q_INVOKABLE static QSizeF desktopPanelSize(qreal windowWidth, qreal windowHeight);
    static constexpr qreal desktopPanelMargin = 24;

private:
    StyleUtil() = default;
};
