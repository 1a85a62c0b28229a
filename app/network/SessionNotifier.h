#pragma once

#include <QObject>

// Process-wide notices of the service client. The shell connects loginRequired() to open the
// "login" screen over the current ones.
class SessionNotifier : public QObject {
    Q_OBJECT
public:
    static SessionNotifier &instance();

signals:
    // The service no longer accepts the session; the user has been signed out.
    void loginRequired();

private:
    SessionNotifier() = default;
};
