#pragma once

#include <QString>

// Text helpers of the list screens.
namespace TextUtil {
// "" for an empty text; otherwise a space, then every code point followed by a zero-width space,
// so a one-line label can be cut at any character.
QString breakWord(const QString &text);
}
