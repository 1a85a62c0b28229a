#pragma once

#include "LoginPageState.h"

// The registration screen: user name and the password twice.
class ChatPassWordPageState : public LoginPageState {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ChatPassWordPageState(QObject *parent = nullptr);

    // Without an address: a toast and the screen closes.
    Q_INVOKABLE void open();
    // Checks the fields in order (nothing is trimmed), then registers.
    Q_INVOKABLE void goRegister(const QString &name, const QString &password, const QString &passwordAgain);

    void register_(const QString &name, const QString &password);
};
