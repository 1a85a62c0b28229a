#pragma once

#include "database/DatabaseFileProblem.h"

#include <QString>

// Tells the user that the database file cannot be used (what is wrong, where it is, that it was
// left untouched) and offers to keep it aside and start a fresh one. Nothing moves the file
// without that choice.
namespace DatabaseNotice {

// The notice's text in the current language.
QString message(const DatabaseFileProblem &problem);

// Shows the notice when the database file cannot be used; true when it did (or one is showing).
bool showIfUnusable();

// Prints the problem to standard error, once at start; true when there is one.
bool reportToStandardError();

// The notice's confirmed choice: renames the file aside, tells the user where it went, and lets
// the screens fill themselves from the service again.
void keepAside();

} // namespace DatabaseNotice
