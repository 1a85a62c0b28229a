/*
 * Holds the process's one ChatDBManager pointer, set by useStoreDatabase. storeDatabase first
 * finishes any pending large message write, then returns the database or throws.
 */
#include "StoreDatabase.h"

#include "UnsavedMessages.h"

namespace {

ChatDBManager *&sharedDatabase()
{
    static ChatDBManager *db = nullptr;
    return db;
}

} // namespace

void useStoreDatabase(ChatDBManager *db)
{
    sharedDatabase() = db;
}

ChatDBManager &storeDatabase()
{
    UnsavedMessages::instance().finishLargeWrite();
    ChatDBManager *db = sharedDatabase();
    if (!db)
        throw DatabaseError(QStringLiteral("The local database is used before the caches were set up"));
    return *db;
}
