#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// One of the application's two fixed colour sets. Screens take every colour from here.
class NorvoTheme {
    Q_GADGET
    QML_VALUE_TYPE(norvoTheme)
    Q_PROPERTY(bool isDark MEMBER isDark CONSTANT)
    Q_PROPERTY(QColor baseColor MEMBER baseColor CONSTANT)
    Q_PROPERTY(QColor tileColor MEMBER tileColor CONSTANT)
    Q_PROPERTY(QColor textColor MEMBER textColor CONSTANT)
    Q_PROPERTY(QColor secondaryTextColor MEMBER secondaryTextColor CONSTANT)
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor CONSTANT)
    Q_PROPERTY(QColor cardColor MEMBER cardColor CONSTANT)
    Q_PROPERTY(QColor dividerColor MEMBER dividerColor CONSTANT)
    Q_PROPERTY(QColor trackColor MEMBER trackColor CONSTANT)
    Q_PROPERTY(QColor accentColor MEMBER accentColor CONSTANT)
    Q_PROPERTY(QColor buttonColor MEMBER buttonColor CONSTANT)
    Q_PROPERTY(QColor warningColor MEMBER warningColor CONSTANT)
    Q_PROPERTY(QColor sheetColor MEMBER sheetColor CONSTANT)
    Q_PROPERTY(QColor fieldColor MEMBER fieldColor CONSTANT)
public:
    enum class Mode { light, dark };

    static const NorvoTheme &of(Mode mode);
    static const NorvoTheme &light();
    static const NorvoTheme &dark();

    // The accent blue that several screens use as a fixed colour.
    static constexpr QRgb accent = 0xFF337BF6;

    bool isDark = false;
    QColor baseColor;
    QColor tileColor;
    QColor textColor;
    QColor secondaryTextColor;
    QColor backgroundColor;
    QColor cardColor;
    QColor dividerColor;
    QColor trackColor;
    QColor accentColor;
    QColor buttonColor;
    QColor warningColor;
    QColor sheetColor;
    QColor fieldColor;

    bool operator==(const NorvoTheme &) const = default;
};

// The toolkit's own colour scheme, applied to the built-in controls (Material style).
class ToolkitColorScheme {
    Q_GADGET
    QML_VALUE_TYPE(toolkitColorScheme)
    Q_PROPERTY(bool isDark MEMBER isDark CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor onError MEMBER onError CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor onBackground MEMBER onBackground CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor primaryVariant MEMBER primaryVariant CONSTANT)
    Q_PROPERTY(QColor secondaryVariant MEMBER secondaryVariant CONSTANT)
public:
    static const ToolkitColorScheme &of(NorvoTheme::Mode mode);

    bool isDark = false;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor background;
    QColor onBackground;
    QColor surface;
    QColor onSurface;
    QColor primaryVariant;
    QColor secondaryVariant;
};
