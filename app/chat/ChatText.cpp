#include "ChatText.h"

bool ChatText::isOnlyEmoji(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool any = false;
    for (const char32_t c : trimmed.toUcs4()) {
        if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0x20E3 || c == U' ')
            continue;
        const bool emoji = (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF)
            || (c >= 0xE0020 && c <= 0xE007F);
        if (!emoji)
            return false;
        any = true;
    }
    return any;
}
