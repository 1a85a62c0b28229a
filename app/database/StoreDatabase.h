#pragma once

#include "ChatDBManager.h"
#include "DatabaseError.h"
#include "UnsavedMessages.h"
#include "startup/CacheManager.h"

// The one database of the process, as every store reaches it: CacheManager's `db`. A large
// message still being written on its own thread is stored first, so that every use sees the
// database as if that write had been done at once.
inline ChatDBManager &storeDatabase()
{
    UnsavedMessages::instance().finishLargeWrite();
    ChatDBManager *db = CacheManager::instance().db();
    if (!db)
        throw DatabaseError(QStringLiteral("The local database is used before the caches were set up"));
    return *db;
}

// A service text as a column value: a null QString is SQL NULL.
inline Field<QString> textField(const QString &text)
{
    return text.isNull() ? Field<QString>(std::nullopt) : Field<QString>(text);
}

// A nullable column as a QString: NULL becomes a null QString.
inline QString nullableText(const std::optional<QString> &text)
{
    return text ? *text : QString();
}
