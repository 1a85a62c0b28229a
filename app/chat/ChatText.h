#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Text predicates of the conversation view.
class ChatText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ChatText(QObject *parent = nullptr) : QObject(parent) {}
    // True for a non-empty text made only of emoji (and the joiners and selectors between them).
    Q_INVOKABLE static bool isOnlyEmoji(const QString &text);
};
