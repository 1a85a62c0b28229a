#pragma once

#include "core/Platform.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// State of the root application: the saved theme mode, the language code resolution and the
// platform brightness observer, which posts a theme event on every change.
class MyAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool savedThemeIsDark READ savedThemeIsDark CONSTANT)
public:
    explicit MyAppState(QObject *parent = nullptr);

    // Light when the platform is light at start, otherwise dark; never "follow the system".
    bool savedThemeIsDark() const { return m_savedThemeIsDark; }

    // Sets the process-wide language code from the platform's preferred locale.
    static void resolveLanguageCode();

private:
    bool m_savedThemeIsDark = false;
};
