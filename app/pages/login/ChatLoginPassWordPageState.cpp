#include "ChatLoginPassWordPageState.h"

#include "network/Api.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XRouter.h"

ChatLoginPassWordPageState::ChatLoginPassWordPageState(QObject *parent) : LoginPageState(parent) {}

void ChatLoginPassWordPageState::open()
{
    if (netEmail().isEmpty())
        close();
}

void ChatLoginPassWordPageState::submitFromButton(const QString &password)
{
    emit focusCleared();
    if (password.isEmpty())
        ToastUtil::show(NorvoLocalManager::of().registerPassPasswordNull());
    else
        login(password);
}

void ChatLoginPassWordPageState::submitFromKeyboard(const QString &password)
{
    emit focusCleared();
    if (password.isEmpty())
        ToastUtil::show(NorvoLocalManager::of().loginKeyNullTips());
    else
        login(password);
}

void ChatLoginPassWordPageState::login(const QString &password)
{
    const QString email = netEmail();
    request<BaseModel>([email, password](auto done) { Api::userLogin({}, {}, email, password, done); },
                       [](const std::optional<BaseModel> &reply) {
                           showRespMsg(reply);
                           if (!reply)
                               ToastUtil::show(NorvoLocalManager::of().loginFailedTips());
                           else if (reply->respCode == QLatin1String("1"))
                               complete(reply->userId, Completion::SignIn);
                       });
}

void ChatLoginPassWordPageState::forgetPassword()
{
    emit focusCleared();
    const QString email = netEmail();
    request<BaseModel>([email](auto done) { Api::forgetPassWordCode(email, done); },
                       [email](const std::optional<BaseModel> &reply) {
                           showRespMsg(reply);
                           if (!reply)
                               ToastUtil::show(NorvoLocalManager::of().emailCodeSendFailedTips());
                           else if (reply->respCode == QLatin1String("1"))
                               XRouter::router().push(QStringLiteral("emailCode"),
                                                      {{QStringLiteral("netEmail"), email},
                                                       {QStringLiteral("isFromForget"), QStringLiteral("1")}});
                       });
}
