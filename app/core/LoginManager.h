#pragma once

#include "network/models/UserInfoModel.h"

#include <QObject>
#include <functional>
#include <optional>

// The signed-in session: token and user id in the preferences store, the user information in
// memory, the own-key rule and the sign-out sequence.
class LoginManager : public QObject {
    Q_OBJECT
public:
    static LoginManager &instance();

    QString getToken() const;
    void saveToken(const QString &token);
    QString getUserId() const;
    void saveUserId(const QString &id);
    bool isUserLogin() const;

    const std::optional<UserInfoModel> &userInfo() const { return m_userInfo; }
    // Replaces the user information; with `needSyncPrompt` also starts a prompt synchronisation.
    void saveUser(const UserInfoModel &info, bool needSyncPrompt = false);
    // Forgets the user information; the preference keys stay.
    void clear();

    // The own OpenAI key when it is the token source, else "".
    QString getUsedChatGptKey() const;

    // Sign-out: starts the /logOut request with the current token, then clears the session.
    void logOut(std::function<void()> done = {});
    // The local half of sign-out (also used after account deletion): empties the preferences
    // store, forgets the user information, empties the prompt store and posts the signed-out
    // login event.
    void clearSession(std::function<void()> done = {});

signals:
    void userInfoChanged();

private:
    LoginManager() = default;
    std::optional<UserInfoModel> m_userInfo;
};
