#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The short message overlay. A new toast replaces the one on screen; touches pass through.
class ToastUtil : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool shown READ isShown NOTIFY changed)
    Q_PROPERTY(int fadeDuration READ fadeDuration CONSTANT)
public:
    static constexpr int showDuration = 2300; // ms on screen
    static ToastUtil &instance();
    static ToastUtil *create(QQmlEngine *, QJSEngine *);

    // Shows `text` for 2.3 s; the empty text shows nothing.
    static void show(const QString &text);
    Q_INVOKABLE void showText(const QString &text) { show(text); }

    QString text() const { return m_text; }
    bool isShown() const { return m_shown; }
    int fadeDuration() const { return 250; }

signals:
    void changed();

private:
    ToastUtil();
    QString m_text;
    bool m_shown = false;
    QTimer m_timer;
};
