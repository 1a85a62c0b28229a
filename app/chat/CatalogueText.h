#pragma once

#include "shell/NorvoLocalManager.h"

#include <QString>

// The catalogue's text under `key` in the language in use.
inline QString catalogueText(const char *key)
{
    return NorvoLocalManager::of().text(QString::fromLatin1(key));
}
