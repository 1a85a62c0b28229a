/*
 * Registers an FTS5 tokenizer whose instance is a bool flag. When the flag is true, a document's
 * text is read as a list of tokens already split, each one size byte followed by its bytes.
 * Otherwise the text is scanned with SearchTokenScanner. fts5Of obtains the fts5_api through the
 * "SELECT fts5(?1)" pointer binding.
 */
#include "SearchTokenizer.h"

#include "DatabaseError.h"
#include "SearchTokenScanner.h"

#include <sqlite3.h>

namespace {

// A token's size fits the byte before it in a token list.
static_assert(SearchTokenScanner::maxWordBytes <= 255);

// The tokenizer takes no options; an instance is the connection's switch to token lists, if any.
const bool neverTokenLists = false;

// The instance is the caller's flag, or the static false when none was given, so destroy has
// nothing to free.
int create(void *takesTokenLists, const char **, int, Fts5Tokenizer **tokenizer)
{
    *tokenizer = reinterpret_cast<Fts5Tokenizer *>(takesTokenLists ? takesTokenLists : const_cast<bool *>(&neverTokenLists));
    return SQLITE_OK;
}

void destroy(Fts5Tokenizer *)
{
}

using AddToken = int (*)(void *, int, const char *, int, int, int);

int takeTokenList(void *context, const char *list, int size, AddToken addToken)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(list);
    int position = 0;
    while (position < size) {
        const int start = position + 1;
        // Example: the list "\3abc\1x" yields "abc" with offsets 1 to 4, then "x" with offsets 5
        // to 6.
        const int end = start + bytes[position];
        if (end > size)
            return SQLITE_CORRUPT; // a list cut short: nothing the reader writes
        const int code = addToken(context, 0, list + start, end - start, start, end);
        if (code != SQLITE_OK)
            return code;
        position = end;
    }
    return SQLITE_OK;
}

int tokenize(Fts5Tokenizer *instance, void *context, int flags, const char *text, int size, AddToken addToken)
{
    // Queries lack the document flag, so they are always scanned, even while the flag is true.
    if ((flags & FTS5_TOKENIZE_DOCUMENT) && *reinterpret_cast<const bool *>(instance))
        return takeTokenList(context, text, size, addToken);
    SearchTokenScanner scanner(std::string_view(text, std::size_t(size)));
    SearchToken token;
    while (scanner.next(token)) {
        const int code = addToken(context, 0, token.text.data(), int(token.text.size()), token.start, token.end);
        if (code != SQLITE_OK)
            return code;
    }
    return SQLITE_OK;
}

fts5_api *fts5Of(sqlite3 *connection)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    // The api stays null when the statement cannot be prepared or the step writes no pointer.
    if (sqlite3_prepare_v2(connection, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

} // namespace

void SearchTokenizer::registerWith(sqlite3 *connection, const bool *takesTokenLists)
{
    fts5_api *api = fts5Of(connection);
    if (!api)
        throw DatabaseError(QStringLiteral("This SQLite has no full-text search (FTS5)"));
    static fts5_tokenizer methods{create, destroy, tokenize};
    // The flag pointer becomes the context that create receives, so it must stay valid while the
    // connection can tokenize.
    const int code = api->xCreateTokenizer(api, name, const_cast<bool *>(takesTokenLists), &methods, nullptr);
    if (code != SQLITE_OK)
        throw DatabaseError(QStringLiteral("The search tokenizer cannot be registered: %1").arg(sqlite3_errstr(code)));
}
