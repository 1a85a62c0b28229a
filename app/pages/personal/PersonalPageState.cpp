/*
 * Backs the personal page: the signed-in user's name, account, token balance and bound key, all
 * read from LoginManager. It reloads that information when tab 2 is selected, when a route stacked
 * above it closes while tab 2 shows, and when the app resumes on tab 2. It also reloads 50 ms
 * after construction if nothing else has started a load. Token-source switches and key deletion go
 * to the service first and change the screen only through the reload that follows a code "1".
 */
#include "PersonalPageState.h"

#include "core/AppLifecycle.h"
#include "core/AppSettings.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "core/UrlLauncher.h"
#include "event/AppEvents.h"
#include "network/Api.h"
#include "pages/TextUtil.h"
#include "shell/Dialogs.h"
#include "shell/MyApp.h"
#include "shell/NorvoLocalManager.h"
#include "shell/RouteObserver.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QPointer>
#include <QTimer>

PersonalPageState::PersonalPageState(QObject *parent) : QObject(parent), m_desktopStyle(useDesktopStyle())
{
    // Tab 2 reloads on every select event for it, even when it was already the current tab.
    m_tabSubscription = EventBusUtil::getInstance().on<TabBarSelectEvent>(this, [this](const TabBarSelectEvent &event) {
        if (m_currentIndex != event.currentIndex) {
            m_currentIndex = event.currentIndex;
            emit currentIndexChanged();
        }
        if (m_currentIndex == 2)
            getData();
    });
    connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, &PersonalPageState::applicationResumed);
    connect(&LoginManager::instance(), &LoginManager::userInfoChanged, this, &PersonalPageState::userChanged);
    // This first load is skipped when a tab event or a call from QML has already started one
    // within the 50 ms.
    QTimer::singleShot(50, this, [this] {
        if (!m_loadStarted)
            getData();
    });
}

PersonalPageState::~PersonalPageState()
{
    // The subscription and the route observer both hold lambdas that capture this, so both are
    // released before the object goes away.
    m_tabSubscription.cancel();
    MyApp::routeObserver().unsubscribe(this);
}

QString PersonalPageState::appKeyDoSL(const QString &key)
{
    // Keys shorter than 10 characters are returned whole, e.g. "abc" gives "abc". A 12-character
    // "abcdefghijkl" gives "abcdef.....jkl".
    if (key.size() < 10)
        return key;
    return key.left(6) + QStringLiteral(".....") + key.right(3);
}

void PersonalPageState::setRouteKey(int key)
{
    // Returning early on an equal key keeps the same route from being subscribed twice.
    if (key == m_routeKey)
        return;
    m_routeKey = key;
    // The screen stacked directly above closed. The confirmations and the loading overlay are
    // popups, not routes, so closing them does not come here and needs no flag to be ignored.
    MyApp::routeObserver().subscribe(this, key, [this] {
        if (m_currentIndex == 2)
            getData();
    });
    emit routeKeyChanged();
}

void PersonalPageState::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
}

void PersonalPageState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void PersonalPageState::applicationResumed()
{
    // Loading is forced on here even when user information is held, so the page shows the refresh;
    // getData's reply clears it.
    if (m_currentIndex != 2 || !LoginManager::instance().isUserLogin())
        return;
    setLoading(true);
    getData();
}

QString PersonalPageState::userName() const
{
    const auto &info = LoginManager::instance().userInfo();
    return info ? TextUtil::breakWord(info->userName) : QString();
}

QString PersonalPageState::accountText() const
{
    const auto &info = LoginManager::instance().userInfo();
    // Falls back to the user id whenever the e-mail is empty or no information is held.
    if (info && !info->netEmail.isEmpty())
        return info->netEmail;
    return LoginManager::instance().getUserId();
}

QString PersonalPageState::leftToken() const
{
    const auto &info = LoginManager::instance().userInfo();
    return info ? info->leftToken : QString();
}

bool PersonalPageState::hasAppKey() const
{
    const auto &info = LoginManager::instance().userInfo();
    return info && !info->userBindAppKey.isEmpty();
}

QString PersonalPageState::maskedAppKey() const
{
    const auto &info = LoginManager::instance().userInfo();
    return info ? appKeyDoSL(info->userBindAppKey) : QString();
}

bool PersonalPageState::appKeyInUse() const
{
    const auto &info = LoginManager::instance().userInfo();
    // "2" is the same code that selectCharOrAppKey sends for the own key.
    return info && info->tokenUseType == QLatin1String("2");
}

QString PersonalPageState::version() const
{
    return QString::fromLatin1(AppSettings::appVersion);
}

bool PersonalPageState::showRate() const
{
    const QString os = Platform::instance().operatingSystem();
    // The rate row is offered only on iOS and macOS.
    return os == QLatin1String("ios") || os == QLatin1String("macos");
}

void PersonalPageState::getData()
{
    // Set before the login check, so even a signed-out call cancels the delayed first load.
    m_loadStarted = true;
    // When signed out, no request is made and any loading indicator is cleared.
    if (!LoginManager::instance().isUserLogin()) {
        setLoading(false);
        return;
    }
    // The indicator shows only when there is nothing to display; reloads over existing information
    // are quiet.
    if (!LoginManager::instance().userInfo())
        setLoading(true);
    QPointer<PersonalPageState> self(this);
    Api::getUserInfo([self](std::optional<UserInfoModel> info) {
        // If the page is gone, the reply is dropped entirely and nothing is saved.
        if (!self)
            return;
        self->setLoading(false);
        // A failed reload is silent: the last user information stays on screen.
        if (info)
            LoginManager::instance().saveUser(*info);
    });
}

void PersonalPageState::selectCharOrAppKey(bool serviceTokens)
{
    XLoading::show();
    QPointer<PersonalPageState> self(this);
    // true sends "1" and false sends "2", the value appKeyInUse reads back after the reload.
    Api::changeTokenUseType(serviceTokens ? QStringLiteral("1") : QStringLiteral("2"),
                            [self](std::optional<BaseModel> reply) {
                                XLoading::hide();
                                if (!self)
                                    return;
                                self->changeTokenReplied(reply.has_value(), reply ? reply->respCode : QString(),
                                                         reply ? reply->respMsg : QString(),
                                                         NorvoLocalManager::of().personalChangeErr());
                            });
}

void PersonalPageState::changeTokenReplied(bool hasReply, const QString &respCode, const QString &respMsg,
                                           const QString &failureText)
{
    // Shared by the token switch and the key deletion; only the text for a failed request differs
    // between them.
    if (!hasReply) {
        ToastUtil::show(failureText);
        return;
    }
    if (!respMsg.isEmpty())
        ToastUtil::show(respMsg);
    // Nothing changes here before the service confirms: the marks follow the reloaded information.
    if (respCode == QLatin1String("1"))
        getData();
}

void PersonalPageState::addOrDeleteAppKey()
{
    const NorvoLocalManager &texts = NorvoLocalManager::of();
    QPointer<PersonalPageState> self(this);
    Dialogs::instance().showAlertDialog(QString(), texts.personalDeleteAlertContent(), texts.personalDeleteAlertOK(),
                                        texts.personalDeleteAlertCancel(), [self] {
                                            if (self)
                                                self->deleteConfirmed();
                                        });
}

void PersonalPageState::deleteConfirmed()
{
    const auto &info = LoginManager::instance().userInfo();
    // The key is read when the user confirms, not when the dialog opened.
    const QString boundKey = info ? info->userBindAppKey : QString();
    XLoading::show();
    QPointer<PersonalPageState> self(this);
    Api::addOrDeleteAppKey(boundKey, QStringLiteral("0"), [self](std::optional<BaseModel> reply) {
        XLoading::hide();
        if (!self)
            return;
        self->changeTokenReplied(reply.has_value(), reply ? reply->respCode : QString(),
                                 reply ? reply->respMsg : QString(), NorvoLocalManager::of().personalDeleteAddKeyErr());
    });
}

void PersonalPageState::openAccount()
{
    XRouter::router().push(QStringLiteral("changeName"));
}

void PersonalPageState::openSettings()
{
    XRouter::router().push(QStringLiteral("settingName"));
}

void PersonalPageState::openChargeAppKey()
{
    // ChargeAppKeyPageState reads this "channelType" through its channelType property.
    XRouter::router().push(QStringLiteral("chargeAppKeyName"), {{QStringLiteral("channelType"), QStringLiteral("2")}});
}

void PersonalPageState::openReviewPage()
{
    const QString address = AppSettings::appStoreReviewUrl();
    // Without a configured review address, the tap does nothing.
    if (!address.isEmpty())
        UrlLauncher::open(QUrl(address));
}

void PersonalPageState::signOut()
{
    const NorvoLocalManager &texts = NorvoLocalManager::of();
    // The callback uses only the login manager, so it needs no guard for this page.
    Dialogs::instance().showAlertDialog(QString(), texts.personalLogOutTitle(), texts.personalLogOutConfirm(),
                                        texts.personalLogOutCancel(), [] { LoginManager::instance().logOut(); });
}
