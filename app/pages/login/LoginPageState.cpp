#include "LoginPageState.h"

#include "core/LoginManager.h"
#include "core/Platform.h"
#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "network/Api.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XRouter.h"

#include <QTimer>

LoginPageState::LoginPageState(QObject *parent) : QObject(parent), m_desktopStyle(useDesktopStyle()) {}

void LoginPageState::setParams(const QVariantMap &params)
{
    m_params = params;
    emit paramsChanged();
}

bool LoginPageState::isNewPasswordAccepted(const QString &password, const QString &passwordAgain) const
{
    const NorvoLocalManager &texts = NorvoLocalManager::of();
    if (password.isEmpty())
        ToastUtil::show(texts.registerPassPasswordNull());
    else if (passwordAgain.isEmpty())
        ToastUtil::show(texts.registerPassPasswordAgainNull());
    else if (password != passwordAgain)
        ToastUtil::show(texts.registerPassPasswordWrong());
    else
        return true;
    return false;
}

void LoginPageState::close()
{
    // After the current turn: the screen may still be entering the view.
    const int routeKey = m_routeKey;
    QTimer::singleShot(0, &XRouter::router(), [routeKey] { XRouter::router().popRoute(routeKey); });
}

void LoginPageState::showRespMsg(const std::optional<BaseModel> &reply)
{
    if (reply && !reply->respMsg.isEmpty())
        ToastUtil::show(reply->respMsg);
}

void LoginPageState::complete(const QString &userId, Completion completion)
{
    LoginManager::instance().saveUserId(userId);
    LoginManager::instance().saveToken(userId);
    XLoading::show();
    Api::getUserInfo([completion](std::optional<UserInfoModel> info) {
        XLoading::hide();
        if (!info && completion == Completion::SignIn) {
            // The identifiers stay stored; the user may try again from this screen.
            ToastUtil::show(NorvoLocalManager::of().loginFailedTips());
            return;
        }
        if (info)
            LoginManager::instance().saveUser(*info, true);
        EventBusUtil::getInstance().post(LoginEvent(true));
        XRouter::router().go(QStringLiteral("home"));
    });
}
