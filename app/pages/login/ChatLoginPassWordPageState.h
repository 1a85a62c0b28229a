#pragma once

#include "LoginPageState.h"

// The password sign-in screen of an address that has an account.
class ChatLoginPassWordPageState : public LoginPageState {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ChatLoginPassWordPageState(QObject *parent = nullptr);

    Q_INVOKABLE void open();
    // The button: an empty password toasts the password hint.
    Q_INVOKABLE void submitFromButton(const QString &password);
    // The keyboard's done action: an empty password toasts the empty-input hint.
    Q_INVOKABLE void submitFromKeyboard(const QString &password);
    // The forgotten-password link: sends a reset code and opens the code screen.
    Q_INVOKABLE void forgetPassword();

    void login(const QString &password);
};
