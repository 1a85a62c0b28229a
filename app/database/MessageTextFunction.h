#pragma once

#include <string>
#include <string_view>

struct sqlite3;

// The text of a stored message record, read straight from its JSON: the string member "text" of
// the top-level object. The search index takes every message's text through this one function
// (`message_text(msg)` in SQL), when it notes a stored or deleted message and when it is rebuilt:
// the same record always gives the same text, which removing a message from the index relies on.
// It reads only as far as "text" and builds no tree of the record, which makes a rebuild of the
// index several times cheaper than SQLite's JSON functions.
namespace MessageTextFunction {

// The text, unescaped, into `text` (emptied first); false when the record is no JSON object or has
// no string "text". A caller reading many records reuses one buffer.
bool readTextOf(std::string_view json, std::string &text);

// Registers `message_text(msg)` on the connection (NULL where `readTextOf` gives nothing). Throws
// DatabaseError.
void registerWith(sqlite3 *connection);

} // namespace MessageTextFunction
