/*
 * Returns the process's one ShortMessageChanges, created on first use.
 */
#include "ShortMessageChanges.h"

ShortMessageChanges &ShortMessageChanges::instance()
{
    static ShortMessageChanges changes;
    return changes;
}
