#pragma once

#include "ChatDBManager.h"
#include "DatabaseError.h"

// The one database of the process, as every store reaches it. Its owner hands it in once it has
// built it (null takes it back); the stores never make one of their own.
void useStoreDatabase(ChatDBManager *db);

// Throws DatabaseError while no database has been handed in. A large message still being written
// on its own thread is stored first, so that every use sees the database as if that write had
// been done at once.
ChatDBManager &storeDatabase();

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
