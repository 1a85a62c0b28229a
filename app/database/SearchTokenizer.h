#pragma once

#include <string>
#include <string_view>

struct sqlite3;

// The search index's FTS5 tokenizer, "norvo": the tokens of `SearchTokenScanner`. Registered on a
// connection before it opens an index that names it.
namespace SearchTokenizer {

inline constexpr char name[] = "norvo";

// Throws DatabaseError when the connection's SQLite has no FTS5. While `takesTokenLists` points at
// true, a stored text is taken as a list of its tokens already split (`appendToList`,
// `SearchRowReader`): a rebuild splits the texts on another thread. Queries are always scanned.
void registerWith(sqlite3 *connection, const bool *takesTokenLists = nullptr);

// Appends a token of `SearchTokenScanner` to a token list: its size in one byte, then its bytes,
// so that the index's thread takes each token without looking for where it ends.
inline void appendToList(std::string &list, std::string_view token)
{
    list += char(static_cast<unsigned char>(token.size()));
    list.append(token);
}

} // namespace SearchTokenizer
