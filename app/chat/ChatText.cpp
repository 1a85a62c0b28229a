#include "ChatText.h"

bool ChatText::isOnlyEmoji(const QString &text)
{
    // Read in place and stopped at the first other character, so that a long reply costs no copy
    // and no scan on each refresh while it grows.
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty() || trimmed.size() > maxEmojiOnlyLength)
        return false;
    bool any = false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        char32_t c = trimmed[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < trimmed.size() && trimmed[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(trimmed[i], trimmed[i + 1]);
            ++i;
        }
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
