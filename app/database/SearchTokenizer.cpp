#include "SearchTokenizer.h"

#include "DatabaseError.h"
#include "SearchTokenScanner.h"

#include <sqlite3.h>

namespace {

// Every instance is the same: the tokenizer takes no options.
int create(void *, const char **, int, Fts5Tokenizer **tokenizer)
{
    static int instance = 0;
    *tokenizer = reinterpret_cast<Fts5Tokenizer *>(&instance);
    return SQLITE_OK;
}

void destroy(Fts5Tokenizer *)
{
}

int tokenize(Fts5Tokenizer *, void *context, int, const char *text, int size,
             int (*addToken)(void *, int, const char *, int, int, int))
{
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
    if (sqlite3_prepare_v2(connection, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

} // namespace

void SearchTokenizer::registerWith(sqlite3 *connection)
{
    fts5_api *api = fts5Of(connection);
    if (!api)
        throw DatabaseError(QStringLiteral("This SQLite has no full-text search (FTS5)"));
    static fts5_tokenizer methods{create, destroy, tokenize};
    const int code = api->xCreateTokenizer(api, name, nullptr, &methods, nullptr);
    if (code != SQLITE_OK)
        throw DatabaseError(QStringLiteral("The search tokenizer cannot be registered: %1").arg(sqlite3_errstr(code)));
}
