#pragma once

#include <QKeySequence>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The keyboard shortcuts of the application, in one list: the screens bind their Shortcut items
// to `sequences(action)`, and the shortcuts panel shows the same keys. The platform's standard key
// is used where one exists, so Ctrl becomes Cmd on macOS.
class KeyboardShortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{ "action": name, "keys": the keys as the platform writes them, "label": catalogue text }]
    // in the panel's order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    struct Shortcut {
        const char *action;
        const char *labelKey; // catalogue key of what the keys do
        QKeySequence::StandardKey standardKey; // QKeySequence::UnknownKey where there is none
        QStringList extraKeys; // portable text, beside the standard key
    };

    static KeyboardShortcuts &instance();
    static KeyboardShortcuts *create(QQmlEngine *, QJSEngine *);

    static const QList<Shortcut> &all();
    // The key sequences of an action, in portable text ("Ctrl+Shift+C"); empty for an unknown one.
    Q_INVOKABLE QStringList sequences(const QString &action) const;
    // The first sequence of an action as the platform writes it ("Ctrl+N", "⌘N").
    Q_INVOKABLE QString keysText(const QString &action) const;
    QVariantList rows() const;

signals:
    void rowsChanged();

private:
    KeyboardShortcuts();
    static QList<QKeySequence> keysOf(const Shortcut &shortcut);
};
