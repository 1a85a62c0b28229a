#include "ChatResetPassWordPageState.h"

#include "network/Api.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"

ChatResetPassWordPageState::ChatResetPassWordPageState(QObject *parent) : LoginPageState(parent) {}

void ChatResetPassWordPageState::goChange(const QString &password, const QString &passwordAgain)
{
    emit focusCleared();
    const NorvoLocalManager &texts = NorvoLocalManager::of();
    if (password.isEmpty())
        return ToastUtil::show(texts.registerPassPasswordNull());
    if (passwordAgain.isEmpty())
        return ToastUtil::show(texts.registerPassPasswordAgainNull());
    if (password != passwordAgain)
        return ToastUtil::show(texts.registerPassPasswordWrong());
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
