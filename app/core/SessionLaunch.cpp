/*
 * Chains the start requests. The configuration reply comes first and is stored in the memory cache
 * when present. For a signed-in user, a prompt sync and a user-information request follow, and a
 * received user is saved. The caller's callback runs last.
 */
#include "SessionLaunch.h"

#include "KVMemoryCache.h"
#include "LoginManager.h"
#include "database/PromptProvider.h"
#include "network/Api.h"

namespace SessionLaunch {

namespace {

void loadAccount(std::function<void()> finished)
{
    if (!LoginManager::instance().isUserLogin()) {
        finished();
        return;
    }
    PromptProvider().doSyncPrompts(); // not awaited; it reports nothing
    // finished runs even when no user information came back.
    Api::getUserInfo([finished = std::move(finished)](std::optional<UserInfoModel> info) {
        if (info)
            LoginManager::instance().saveUser(*info);
        finished();
    });
}

} // namespace

void start(std::function<void()> finished)
{
    Api::appConfig([finished = std::move(finished)](std::optional<AppConfig> config) {
        if (config)
            KVMemoryCache::instance().put(*config);
        loadAccount(finished);
    });
}

} // namespace SessionLaunch
