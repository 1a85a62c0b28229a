#pragma once

#include <string_view>

// One token of a text: what the search index stores and looks up.
struct SearchToken {
    std::string_view text; // case folded UTF-8; valid until the scanner moves on
    int start = 0;         // where it was found in the scanned text, in bytes
    int end = 0;
    bool isWord = false;   // a word (looked up by prefix); otherwise two CJK characters
    bool isCut = false;    // a word longer than `maxWordBytes`, kept as its beginning
};

// Splits UTF-8 text into the search index's tokens, the same way for stored messages and for
// what the user types:
//  - words: runs of letters, digits and combining marks of the alphabetic scripts, case folded;
//  - CJK text (Han, kana, Hangul, Bopomofo), which has no spaces between its words: every two
//    neighbouring characters of a run, overlapping ("北京有" gives "北京", "京有"); a run of a
//    single character gives no token.
// Everything else (spaces, punctuation, symbols, emoji) only separates tokens. A word token costs
// the index one entry instead of one per character, which keeps building the index cheap.
class SearchTokenScanner {
public:
    // A longer word (a link, a pasted hash) is indexed by its beginning.
    static constexpr int maxWordBytes = 64;

    explicit SearchTokenScanner(std::string_view utf8)
        : m_text(utf8)
    {
    }

    // The next token, or false after the last one.
    bool next(SearchToken &token);

private:
    struct Character {
        char32_t codePoint = 0;
        int size = 1;
    };
    enum class Kind : unsigned char { separator, word, cjk };

    Character characterAt(int position) const;
    static Kind kindOf(char32_t codePoint);
    void scanWord(SearchToken &token);
    // False when the word is full (the character and all after it are left out).
    bool appendFolded(char32_t codePoint);

    std::string_view m_text;
    int m_position = 0;
    int m_cjkStart = -1; // the previous character's start while inside a CJK run
    char m_word[maxWordBytes];
    int m_wordSize = 0;
};
