#include "SplashScreenState.h"

#include "DatabaseNotice.h"
#include "XRouter.h"
#include "database/PromptProvider.h"
#include "network/Api.h"
#include "startup/KVMemoryCache.h"
#include "startup/LoginManager.h"

#include <QPointer>
#include <QTimer>

SplashScreenState::SplashScreenState(QObject *parent) : QObject(parent) {}

void SplashScreenState::setTimes(int minimumMs, int maximumMs)
{
    m_minimumMs = minimumMs;
    m_maximumMs = maximumMs;
}

void SplashScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    // The timers are never cancelled; a late one finds `navigated` set and does nothing.
    QTimer::singleShot(m_minimumMs, this, [this] {
        m_minimumReached = true;
        goNextPage();
    });
    QTimer::singleShot(m_maximumMs, this, [this] {
        m_maximumReached = true;
        goNextPage();
    });
    doStartLaunch();
}

void SplashScreenState::doStartLaunch()
{
    QPointer<SplashScreenState> self(this);
    Api::appConfig([self](std::optional<AppConfig> config) {
        if (!self)
            return;
        if (config)
            KVMemoryCache::instance().put(*config);
        self->doGetUserInfo();
    });
}

void SplashScreenState::doGetUserInfo()
{
    if (!LoginManager::instance().isUserLogin()) {
        m_startupFinished = true;
        goNextPage();
        return;
    }
    PromptProvider().doSyncPrompts(); // not awaited
    QPointer<SplashScreenState> self(this);
    Api::getUserInfo([self](std::optional<UserInfoModel> info) {
        if (!self)
            return;
        if (info)
            LoginManager::instance().saveUser(*info);
        self->m_startupFinished = true;
        self->goNextPage();
    });
}

void SplashScreenState::goNextPage()
{
    if (m_navigated || !m_minimumReached || !(m_startupFinished || m_maximumReached))
        return;
    m_navigated = true;
    emit navigatedChanged();
    XRouter::router().go(QStringLiteral("home"));
    DatabaseNotice::showIfUnusable();
}
