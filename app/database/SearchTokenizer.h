#pragma once

struct sqlite3;

// The search index's FTS5 tokenizer, "norvo": the tokens of `SearchTokenScanner`. Registered on a
// connection before it opens an index that names it.
namespace SearchTokenizer {

inline constexpr char name[] = "norvo";

// Throws DatabaseError when the connection's SQLite has no FTS5. While `takesTokenLists` points at
// true, a stored text is taken as its tokens already split, joined by spaces (`SearchRowReader`):
// a rebuild splits the texts on another thread. Queries are always scanned.
void registerWith(sqlite3 *connection, const bool *takesTokenLists = nullptr);

} // namespace SearchTokenizer
