#pragma once

#include <QString>

class QQmlEngine;

// What the shell needs before the first view is built.
namespace ShellSetup {

// The toolkit style (Material) for the built-in controls. Before any QML is loaded.
void setStyle();

// Loads the text catalogue for the device's language. False, with `error`, when it cannot be read.
bool loadTexts(QString *error = nullptr);

// Installs the image provider and connects the request pipeline's "sign-in needed" notice to the router.
void prepareEngine(QQmlEngine &engine);

} // namespace ShellSetup
