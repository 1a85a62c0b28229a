#pragma once

#include "LoginPageState.h"

// The password reset screen: the new password twice.
class ChatResetPassWordPageState : public LoginPageState {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ChatResetPassWordPageState(QObject *parent = nullptr);

    // Checks the fields in order (nothing is trimmed), then changes the password.
    Q_INVOKABLE void goChange(const QString &password, const QString &passwordAgain);

    void changePassword(const QString &password);
};
