/*
 * Splits UTF-8 text into word tokens and overlapping CJK pairs. `next` walks the bytes and skips
 * ASCII separators through a folding table. It hands the first byte of a word to `scanWord`, which
 * folds the word into `m_word`. It pairs each CJK character with the one before it, using
 * `m_cjkStart`. `characterAt` decodes one code point and `kindOf` classifies it. A word token's
 * text points into `m_word`, so the next word overwrites it.
 */
#include "SearchTokenScanner.h"

#include "Utf8Append.h"

#include <QChar>

#include <array>

namespace {

bool isContinuation(unsigned char byte)
{
    // Continuation bytes have the form 10xxxxxx.
    return (byte & 0xC0) == 0x80;
}

constexpr bool isAsciiWord(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

// For each byte: its case folded self when it is an ASCII letter or digit, else 0. Most texts are
// mostly ASCII: their words are read a table look-up a byte.
constexpr std::array<char, 256> asciiWordFolding()
{
    std::array<char, 256> folding{};
    for (int byte = 0; byte < 0x80; ++byte) {
        if (isAsciiWord(static_cast<unsigned char>(byte)))
            folding[std::size_t(byte)] = char(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
    }
    return folding;
}

constexpr std::array<char, 256> asciiWordFolded = asciiWordFolding();

} // namespace

SearchTokenScanner::Character SearchTokenScanner::characterAt(int position) const
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_text.data()) + position;
    const int left = int(m_text.size()) - position;
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return {lead, 1};
    // A lead byte from 0x80 to 0xBF is itself a continuation byte and gets size 0.
    const int size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // A stray byte or a cut sequence is one separating byte.
    if (size == 0 || size > left)
        return {0xFFFD, 1};
    // The mask keeps the lead byte's payload bits: 0x7F >> 2 is 0x1F. So 0xC3 0xA9 decodes to
    // (0x03 << 6) | 0x29 = 0xE9.
    char32_t codePoint = lead & (0x7F >> size);
    for (int i = 1; i < size; ++i) {
        if (!isContinuation(bytes[i]))
            return {0xFFFD, 1};
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    }
    return {codePoint, size};
}

SearchTokenScanner::Kind SearchTokenScanner::kindOf(char32_t codePoint)
{
    if (codePoint < 0x80)
        return isAsciiWord(static_cast<unsigned char>(codePoint)) ? Kind::word : Kind::separator;
    // The common ideographs, kana and Hangul syllables without asking the Unicode tables.
    if ((codePoint >= 0x4E00 && codePoint <= 0x9FFF) || (codePoint >= 0x3041 && codePoint <= 0x3096)
        || (codePoint >= 0x30A1 && codePoint <= 0x30FA) || (codePoint >= 0xAC00 && codePoint <= 0xD7A3))
        return Kind::cjk;
    // Outside the fast ranges the script decides, but a CJK-script character counts as CJK only
    // when it is a letter or number. Anything else falls through to the general test below.
    switch (QChar::script(codePoint)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        if (QChar::isLetterOrNumber(codePoint))
            return Kind::cjk;
        break;
    default:
        break;
    }
    return QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint) ? Kind::word : Kind::separator;
}

bool SearchTokenScanner::next(SearchToken &token)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_text.data());
    const int size = int(m_text.size());
    while (m_position < size) {
        const unsigned char lead = bytes[m_position];
        if (lead < 0x80) {
            // Any ASCII byte ends a CJK run, so "北 京" gives no pair.
            m_cjkStart = -1;
            if (asciiWordFolded[lead] == 0) {
                ++m_position; // ASCII separators pass without decoding
                continue;
            }
            scanWord(token);
            return true;
        }
        const Character character = characterAt(m_position);
        const Kind kind = kindOf(character.codePoint);
        if (kind == Kind::word) {
            m_cjkStart = -1;
            scanWord(token);
            return true;
        }
        const int start = m_position;
        m_position += character.size;
        if (kind != Kind::cjk) {
            m_cjkStart = -1;
            continue;
        }
        // For "北京有", 北 has no previous character and only starts the run. 京 gives bytes 0..6
        // ("北京") and 有 gives bytes 3..9 ("京有").
        const int previous = m_cjkStart;
        m_cjkStart = start;
        if (previous < 0)
            continue; // the first character of a run pairs with the next one
        // CJK characters have no case: the pair is the text as it stands.
        token = {m_text.substr(std::size_t(previous), std::size_t(m_position - previous)), previous, m_position, false,
                 false};
        return true;
    }
    return false;
}

void SearchTokenScanner::scanWord(SearchToken &token)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_text.data());
    const int size = int(m_text.size());
    const int start = m_position;
    m_wordSize = 0;
    // Once a character does not fit, every later one is skipped too, so the token stays a prefix.
    // The position still reaches the word's end: a 70-letter ASCII word gives 64 bytes, `isCut`
    // true, and `end` = start + 70.
    bool isFull = false;
    while (m_position < size) {
        const unsigned char byte = bytes[m_position];
        if (const char folded = asciiWordFolded[byte]) {
            if (!isFull && m_wordSize < maxWordBytes)
                m_word[m_wordSize++] = folded;
            else
                isFull = true;
            ++m_position;
            continue;
        }
        // An ASCII byte that folds to 0 is a separator and ends the word.
        if (byte < 0x80)
            break;
        const Character character = characterAt(m_position);
        if (kindOf(character.codePoint) != Kind::word)
            break;
        if (!isFull && !appendFolded(character.codePoint))
            isFull = true;
        m_position += character.size;
    }
    token = {std::string_view(m_word, std::size_t(m_wordSize)), start, m_position, true, isFull};
}

bool SearchTokenScanner::appendFolded(char32_t codePoint)
{
    // Case folding can change a character's byte count. Appending all of its bytes or none keeps a
    // UTF-8 sequence from being split at the limit.
    std::string folded;
    appendUtf8(folded, QChar::toCaseFolded(codePoint));
    if (m_wordSize + int(folded.size()) > maxWordBytes)
        return false;
    for (const char byte : folded)
        m_word[m_wordSize++] = byte;
    return true;
}
