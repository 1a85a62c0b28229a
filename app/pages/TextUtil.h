#pragma once

#include <QString>

// Text helpers of the list screens.
namespace TextUtil {
// "" for an empty text; otherwise a space, then every code point followed by a zero-width space,
// so a one-line label can be cut at any character.
QString breakWord(const QString &text);
// What a reader sees of the Markdown `markdown` on one line: the syntax (emphasis marks, heading
// and list marks, code fences, link targets) left out, line breaks and runs of spaces as one
// space. Raw HTML stays as the characters it is made of.
QString plainLine(const QString &markdown);
}
