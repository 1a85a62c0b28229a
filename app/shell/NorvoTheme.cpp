#include "NorvoTheme.h"

namespace {
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}
} // namespace

const NorvoTheme &NorvoTheme::light()
{
    static const NorvoTheme theme = [] {
        NorvoTheme t;
        t.isDark = false;
        t.baseColor = argb(0xFFFFFFFF);
        t.tileColor = argb(0xFF35373F);
        t.textColor = argb(0xFF2F3134);
        t.secondaryTextColor = argb(0xFF797979);
        t.backgroundColor = argb(0xFFF6F6F6);
        t.cardColor = argb(0xFFFFFFFF);
        t.dividerColor = argb(0xFFE0E0E0);
        t.trackColor = argb(0xFFE0E0E0);
        t.accentColor = argb(accent);
        t.buttonColor = argb(0xFF35373F);
        t.warningColor = argb(0xFFE02020);
        t.sheetColor = argb(0xFFFFFFFF);
        t.fieldColor = argb(0xFFF7F7F7);
        return t;
    }();
    return theme;
}

const NorvoTheme &NorvoTheme::dark()
{
    static const NorvoTheme theme = [] {
        NorvoTheme t;
        t.isDark = true;
        t.baseColor = argb(0xFF000000);
        t.tileColor = argb(0xFF2A3135);
        t.textColor = argb(0xFFDCDCDC);
        t.secondaryTextColor = argb(0xFF6F6F6F);
        t.backgroundColor = argb(0xFF131313);
        t.cardColor = argb(0xFF1C1C1C);
        t.dividerColor = argb(0xFF37372E);
        t.trackColor = argb(0xFFDCDCDC);
        t.accentColor = argb(accent);
        t.buttonColor = argb(0xFF2A3135);
        t.warningColor = argb(0xFFE02020);
        t.sheetColor = argb(0xFF1C1C1C);
        t.fieldColor = argb(0xFF272727);
        return t;
    }();
    return theme;
}

const NorvoTheme &NorvoTheme::of(Mode mode)
{
    return mode == Mode::dark ? dark() : light();
}

const ToolkitColorScheme &ToolkitColorScheme::of(NorvoTheme::Mode mode)
{
    static const ToolkitColorScheme light = [] {
        ToolkitColorScheme s;
        s.isDark = false;
        s.primary = argb(0xFF2A3135);
        s.onPrimary = argb(0xFFFFFFFF);
        s.secondary = argb(0xFF03DAC6);
        s.onSecondary = argb(0xFF000000);
        s.error = argb(0xFFB00020);
        s.onError = argb(0xFFFFFFFF);
        s.background = argb(0xFF131313);
        s.onBackground = argb(0xFF000000);
        s.surface = argb(0xFFFFFFFF);
        s.onSurface = argb(0xFF000000);
        s.primaryVariant = argb(0xFF3700B3);
        s.secondaryVariant = argb(0xFF018786);
        return s;
    }();
    static const ToolkitColorScheme dark = [] {
        ToolkitColorScheme s;
        s.isDark = true;
        s.primary = argb(0xFFF6F6F6);
        s.onPrimary = argb(0xFF000000);
        s.secondary = argb(0xFF03DAC6);
        s.onSecondary = argb(0xFF000000);
        s.error = argb(0xFFCF6679);
        s.onError = argb(0xFF000000);
        s.background = argb(0xFFF6F6F6);
        s.onBackground = argb(0xFFFFFFFF);
        s.surface = argb(0xFF121212);
        s.onSurface = argb(0xFFFFFFFF);
        s.primaryVariant = argb(0xFF3700B3);
        s.secondaryVariant = argb(0xFF03DAC6);
        return s;
    }();
    return mode == NorvoTheme::Mode::dark ? dark : light;
}
