#include "ChatEmailCodePageState.h"

#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "network/Api.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XRouter.h"

ChatEmailCodePageState::ChatEmailCodePageState(QObject *parent) : LoginPageState(parent) {}

void ChatEmailCodePageState::open()
{
    if (netEmail().isEmpty())
        close();
}

void ChatEmailCodePageState::checkEmailCode(const QString &code)
{
    const QString email = netEmail();
    const bool forget = isFromForget();
    request<BaseModel>([email, code](auto done) { Api::checkEmailCode(email, code, done); },
                       [email, forget](const std::optional<BaseModel> &reply) {
                           showRespMsg(reply);
                           if (!reply) {
                               // The digits stay in the input for another try.
                               ToastUtil::show(NorvoLocalManager::of().emailCodeFailedTips());
                           } else if (reply->respCode == QLatin1String("1")) {
                               if (forget)
                                   XRouter::router().push(QStringLiteral("resetPasswordName"),
                                                          {{QStringLiteral("netEmail"), email},
                                                           {QStringLiteral("isFromForget"), QStringLiteral("1")}});
                               else
                                   XRouter::router().push(QStringLiteral("registerPasswordName"),
                                                          {{QStringLiteral("netEmail"), email}});
                           }
                       });
}

void ChatEmailCodePageState::reGetCode()
{
    const QString email = netEmail();
    const bool forget = isFromForget();
    // A reset code comes from the reset endpoint; an unregistered address gets a new code from the
    // address check, which then answers "2".
    const QString success = forget ? QStringLiteral("1") : QStringLiteral("2");
    request<BaseModel>(
        [email, forget](auto done) {
            if (forget)
                Api::forgetPassWordCode(email, done);
            else
                Api::checkEmail(email, done);
        },
        [success](const std::optional<BaseModel> &reply) {
            showRespMsg(reply);
            if (!reply)
                ToastUtil::show(NorvoLocalManager::of().emailCodeSendFailedTips());
            else if (reply->respCode == success)
                EventBusUtil::getInstance().post(TimeStartEvent(true));
        });
}
