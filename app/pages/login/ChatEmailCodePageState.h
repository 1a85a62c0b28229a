#pragma once

#include "LoginPageState.h"

// The verification code screen: checks the four digits and sends the code again.
class ChatEmailCodePageState : public LoginPageState {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ChatEmailCodePageState(QObject *parent = nullptr);

    // Runs once the screen is open: without an address the screen closes at once.
    Q_INVOKABLE void open();
    // The fourth digit was entered.
    Q_INVOKABLE void checkEmailCode(const QString &code);
    // The re-send control was tapped while idle; a new code starts the countdown.
    Q_INVOKABLE void reGetCode();
};
