#pragma once

#include "LoginPageState.h"

// The sign-in screen: the address check, the legal links, Apple sign-in, and the service
// configuration fetch when none is cached.
class ChatLoginPageState : public LoginPageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showsAppleSignIn READ showsAppleSignIn CONSTANT)
public:
    explicit ChatLoginPageState(QObject *parent = nullptr);

    static QString privacyUrl();
    static QString termsUrl();
    // Apple sign-in exists on iOS and macOS only.
    static bool showsAppleSignIn();

    // Runs once the screen is open: 50 ms later, fetches the service configuration if none is cached.
    Q_INVOKABLE void open();
    // The continue button and the keyboard's done action: the address exactly as typed.
    Q_INVOKABLE void checkEmail(const QString &email);
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void appleLogin();
    // Sign-in with the platform account.
    void login(const QString &appleUserId, const QString &appleEmail);

    // The configuration fetch itself (public for tests).
    static void fetchAppConfigIfMissing();
};
