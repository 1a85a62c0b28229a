#include "ChatPassWordPageState.h"

#include "network/Api.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"

ChatPassWordPageState::ChatPassWordPageState(QObject *parent) : LoginPageState(parent) {}

void ChatPassWordPageState::open()
{
    if (netEmail().isEmpty()) {
        ToastUtil::show(QStringLiteral("出现一些小问题，请重试"));
        close();
    }
}

void ChatPassWordPageState::goRegister(const QString &name, const QString &password, const QString &passwordAgain)
{
    emit focusCleared();
    const NorvoLocalManager &texts = NorvoLocalManager::of();
    if (name.isEmpty())
        return ToastUtil::show(texts.registerPassNameNull());
    if (isNewPasswordAccepted(password, passwordAgain))
        register_(name, password);
}

void ChatPassWordPageState::register_(const QString &name, const QString &password)
{
    const QString email = netEmail();
    request<BaseModel>([email, password, name](auto done) { Api::register_(email, password, name, done); },
                       [](const std::optional<BaseModel> &reply) {
                           showRespMsg(reply);
                           if (!reply)
                               ToastUtil::show(NorvoLocalManager::of().registerPassFailed());
                           else if (reply->respCode == QLatin1String("1"))
                               complete(reply->userId, Completion::Account);
                       });
}
