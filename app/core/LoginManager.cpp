#include "LoginManager.h"

#include "CacheManager.h"
#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "database/DatabaseError.h"
#include "database/DatabaseLog.h"
#include "database/PromptProvider.h"
#include "network/Api.h"

namespace {
const QString userTokenKey = QStringLiteral("user_token");
const QString userIdKey = QStringLiteral("user_id");
} // namespace

LoginManager &LoginManager::instance()
{
    static LoginManager *manager = new LoginManager; // lives until the process ends
    return *manager;
}

QString LoginManager::getToken() const
{
    return CacheManager::instance().prefs()->value(userTokenKey);
}

void LoginManager::saveToken(const QString &token)
{
    CacheManager::instance().prefs()->setValue(userTokenKey, token);
}

QString LoginManager::getUserId() const
{
    return CacheManager::instance().prefs()->value(userIdKey);
}

void LoginManager::saveUserId(const QString &id)
{
    CacheManager::instance().prefs()->setValue(userIdKey, id);
}

bool LoginManager::isUserLogin() const
{
    return !getUserId().isEmpty();
}

void LoginManager::saveUser(const UserInfoModel &info, bool needSyncPrompt)
{
    m_userInfo = info;
    emit userInfoChanged();
    if (needSyncPrompt)
        PromptProvider().doSyncPrompts(); // not awaited; it reports nothing
}

void LoginManager::clear()
{
    m_userInfo.reset();
    emit userInfoChanged();
}

QString LoginManager::getUsedChatGptKey() const
{
    if (!m_userInfo)
        return {};
    if (m_userInfo->tokenUseType != QLatin1String("2"))
        return {};
    return m_userInfo->userBindAppKey;
}

void LoginManager::logOut(std::function<void()> done)
{
    // The request takes its headers now, so it still carries the token that clearSession removes.
    // Its outcome is ignored.
    Api::logOut([](std::optional<BaseModel>) {});
    clearSession(std::move(done));
}

void LoginManager::clearSession(std::function<void()> done)
{
    CacheManager::instance().clear([this, done = std::move(done)](bool) {
        clear();
        try {
            PromptProvider().clearPrompt();
        } catch (const DatabaseError &error) {
            // The session ends all the same: the in-memory prompt list is already empty, and an
            // unusable database has no prompts of the next user to mix up.
            qCWarning(norvoDb) << "prompt store not emptied at sign-out:" << error.message();
        }
        EventBusUtil::getInstance().post(LoginEvent(false));
        if (done)
            done();
    });
}
