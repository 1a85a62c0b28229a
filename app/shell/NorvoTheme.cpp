#include "NorvoTheme.h"

#include <cstddef>

namespace {

// One named colour of a colour set, with its value in the light and in the dark set.
template <typename Set>
struct ColourSlot {
    QColor Set::*member;
    QRgb light;
    QRgb dark;
};

// The application's colour slots.
const ColourSlot<NorvoTheme> themeSlots[] = {
    {&NorvoTheme::baseColor, 0xFFFFFFFF, 0xFF000000},
    {&NorvoTheme::tileColor, 0xFF35373F, 0xFF2A3135},
    {&NorvoTheme::textColor, 0xFF2F3134, 0xFFDCDCDC},
    {&NorvoTheme::secondaryTextColor, 0xFF797979, 0xFF6F6F6F},
    {&NorvoTheme::backgroundColor, 0xFFF6F6F6, 0xFF131313},
    {&NorvoTheme::cardColor, 0xFFFFFFFF, 0xFF1C1C1C},
    {&NorvoTheme::dividerColor, 0xFFE0E0E0, 0xFF37372E},
    {&NorvoTheme::trackColor, 0xFFE0E0E0, 0xFFDCDCDC},
    {&NorvoTheme::accentColor, NorvoTheme::accent, NorvoTheme::accent},
    {&NorvoTheme::buttonColor, 0xFF35373F, 0xFF2A3135},
    {&NorvoTheme::warningColor, 0xFFE02020, 0xFFE02020},
    {&NorvoTheme::sheetColor, 0xFFFFFFFF, 0xFF1C1C1C},
    {&NorvoTheme::fieldColor, 0xFFF7F7F7, 0xFF272727},
};

// The toolkit's colour scheme for its built-in controls.
const ColourSlot<ToolkitColorScheme> toolkitSlots[] = {
    {&ToolkitColorScheme::primary, 0xFF2A3135, 0xFFF6F6F6},
    {&ToolkitColorScheme::onPrimary, 0xFFFFFFFF, 0xFF000000},
    {&ToolkitColorScheme::secondary, 0xFF03DAC6, 0xFF03DAC6},
    {&ToolkitColorScheme::onSecondary, 0xFF000000, 0xFF000000},
    {&ToolkitColorScheme::error, 0xFFB00020, 0xFFCF6679},
    {&ToolkitColorScheme::onError, 0xFFFFFFFF, 0xFF000000},
    {&ToolkitColorScheme::background, 0xFF131313, 0xFFF6F6F6},
    {&ToolkitColorScheme::onBackground, 0xFF000000, 0xFFFFFFFF},
    {&ToolkitColorScheme::surface, 0xFFFFFFFF, 0xFF121212},
    {&ToolkitColorScheme::onSurface, 0xFF000000, 0xFFFFFFFF},
    {&ToolkitColorScheme::primaryVariant, 0xFF3700B3, 0xFF3700B3},
    {&ToolkitColorScheme::secondaryVariant, 0xFF018786, 0xFF03DAC6},
};

// One column of a slot table as a colour set.
template <typename Set, std::size_t count>
Set column(const ColourSlot<Set> (&table)[count], bool dark)
{
    Set set;
    set.isDark = dark;
    for (const ColourSlot<Set> &row : table)
        set.*row.member = QColor::fromRgba(dark ? row.dark : row.light);
    return set;
}

} // namespace

const NorvoTheme &NorvoTheme::light()
{
    static const NorvoTheme theme = column(themeSlots, false);
    return theme;
}

const NorvoTheme &NorvoTheme::dark()
{
    static const NorvoTheme theme = column(themeSlots, true);
    return theme;
}

const NorvoTheme &NorvoTheme::of(Mode mode)
{
    return mode == Mode::dark ? dark() : light();
}

const ToolkitColorScheme &ToolkitColorScheme::of(NorvoTheme::Mode mode)
{
    static const ToolkitColorScheme light = column(toolkitSlots, false);
    static const ToolkitColorScheme dark = column(toolkitSlots, true);
    return mode == NorvoTheme::Mode::dark ? dark : light;
}
