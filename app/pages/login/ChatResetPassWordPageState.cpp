#include "ChatResetPassWordPageState.h"

#include "network/Api.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"

ChatResetPassWordPageState::ChatResetPassWordPageState(QObject *parent) : LoginPageState(parent) {}

void ChatResetPassWordPageState::goChange(const QString &password, const QString &passwordAgain)
{
    emit focusCleared();
    if (isNewPasswordAccepted(password, passwordAgain))
        changePassword(password);
}

void ChatResetPassWordPageState::changePassword(const QString &password)
{
    const QString email = netEmail();
    request<BaseModel>([email, password](auto done) { Api::changePassword(email, password, done); },
                       [](const std::optional<BaseModel> &reply) {
                           showRespMsg(reply);
                           if (!reply)
                               ToastUtil::show(NorvoLocalManager::of().resetPassWordErrTips());
                           else if (reply->respCode == QLatin1String("1"))
                               complete(reply->userId, Completion::Account);
                       });
}
