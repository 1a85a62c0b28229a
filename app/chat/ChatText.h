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
    // A text longer than this (in UTF-16 units, blanks at its ends left out) is never shown as
    // enlarged emoji: a wall of emoji reads as text, and a growing reply is not scanned whole.
    static constexpr qsizetype maxEmojiOnlyLength = 256;
    // True for a non-empty text made only of emoji (and the joiners and selectors between them),
    // at most maxEmojiOnlyLength long.
    Q_INVOKABLE static bool isOnlyEmoji(const QString &text);
};
