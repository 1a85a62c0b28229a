#include "ReplyLimit.h"

qsizetype ReplyLimit::utf8Size(QStringView text)
{
    qsizetype size = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x80)
            size += 1;
        else if (unit < 0x800)
            size += 2;
        else if (QChar::isSurrogate(unit))
            size += 2; // each half of a pair: four bytes for the pair
        else
            size += 3;
    }
    return size;
}
