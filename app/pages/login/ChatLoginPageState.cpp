#include "ChatLoginPageState.h"

#include "channel/NativeChannel.h"
#include "core/AppSettings.h"
#include "core/KVMemoryCache.h"
#include "core/Platform.h"
#include "event/EventManager.h"
#include "network/Api.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XRouter.h"

#include <QTimer>

namespace {

QString hostedPage(const QString &path)
{
    QString base = AppSettings::pagesBaseUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

} // namespace

ChatLoginPageState::ChatLoginPageState(QObject *parent) : LoginPageState(parent) {}

QString ChatLoginPageState::privacyUrl() { return hostedPage(QStringLiteral("/policy.txt/privacy-norvo.htm")); }

QString ChatLoginPageState::termsUrl() { return hostedPage(QStringLiteral("/policy.txt/terms-norvo.htm")); }

bool ChatLoginPageState::showsAppleSignIn()
{
    const QString os = Platform::instance().operatingSystem();
    return os == QLatin1String("ios") || os == QLatin1String("macos");
}

void ChatLoginPageState::open()
{
    QTimer::singleShot(50, this, [] { fetchAppConfigIfMissing(); });
}

void ChatLoginPageState::fetchAppConfigIfMissing()
{
    if (KVMemoryCache::instance().get())
        return;
    Api::appConfig([](std::optional<AppConfig> config) {
        if (config)
            KVMemoryCache::instance().put(*config);
    });
}

void ChatLoginPageState::checkEmail(const QString &email)
{
    emit focusCleared();
    if (email.isEmpty()) {
        ToastUtil::show(NorvoLocalManager::of().loginKeyNullTips());
        return;
    }
    request<BaseModel>([email](auto done) { Api::checkEmail(email, done); },
                       [email](const std::optional<BaseModel> &reply) {
                           showRespMsg(reply);
                           if (!reply) {
                               ToastUtil::show(NorvoLocalManager::of().loginFailedTips());
                           } else if (reply->respCode == QLatin1String("1")) {
                               XRouter::router().push(QStringLiteral("loginPasswordName"),
                                                      {{QStringLiteral("netEmail"), email}});
                           } else if (reply->respCode == QLatin1String("2")) {
                               XRouter::router().push(QStringLiteral("emailCode"), {{QStringLiteral("netEmail"), email}});
                           }
                       });
}

void ChatLoginPageState::openPrivacyPolicy()
{
    EventManager::goWebView(privacyUrl(), NorvoLocalManager::of().chargePrivacyPolicy());
}

void ChatLoginPageState::openTerms()
{
    EventManager::goWebView(termsUrl(), NorvoLocalManager::of().chargeTerms());
}

void ChatLoginPageState::appleLogin()
{
    NativeChannel::appleLogin(this, [this](const NativeChannel::AppleLoginResult &result) {
        if (result.code == QLatin1String("1") && !result.userId.isEmpty())
            login(result.userId, result.email);
        else
            ToastUtil::show(NorvoLocalManager::of().loginFailedTips());
    });
}

void ChatLoginPageState::login(const QString &appleUserId, const QString &appleEmail)
{
    request<BaseModel>([appleUserId, appleEmail](auto done) { Api::userLogin(appleUserId, appleEmail, {}, {}, done); },
                       [](const std::optional<BaseModel> &reply) {
                           showRespMsg(reply);
                           if (!reply)
                               ToastUtil::show(NorvoLocalManager::of().loginFailedTips());
                           else if (reply->respCode == QLatin1String("1"))
                               complete(reply->userId, Completion::SignIn);
                       });
}
