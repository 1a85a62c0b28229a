/*
 * Runs the prompt library screen with two PromptRows models: the own prompts, copied from
 * PromptProvider::promptList, and the community prompts, fetched from the service. A row menu is
 * bound to the own model by prompt id. The own list is refreshed by a delayed first load, home
 * tab-select events, the screen above closing, the app resuming, and the end of deletions and
 * installations. Each refresh goes through getUserData, which copies the store's list,
 * synchronises from the store's timestamp and copies the list again. Community loads carry a
 * generation number so that only the newest reply lands. Edits happen on the editor route, opened
 * with the parameters PromptsAddChangeState reads.
 */
#include "PromptsPageState.h"

#include "core/AppLifecycle.h"
#include "core/LoginManager.h"
#include "database/DatabaseError.h"
#include "database/PromptProvider.h"
#include "event/AppEvents.h"
#include "network/Api.h"
#include "shell/DatabaseNotice.h"
#include "shell/Dialogs.h"
#include "shell/MyApp.h"
#include "shell/NorvoLocalManager.h"
#include "shell/RouteObserver.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <algorithm>
#include <QPointer>
#include <QTimer>

namespace {

bool samePrompts(const QList<PromptInfo> &a, const QList<PromptInfo> &b)
{
    // std::equal with both ranges also compares lengths. The result is true only for lists of the
    // same size whose entries match in order on id, texts, count and isUsed, so a reorder counts
    // as a difference.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PromptInfo &x, const PromptInfo &y) {
        return x.promptId == y.promptId && x.promptTitle == y.promptTitle && x.promptDesc == y.promptDesc
            && x.promptContent == y.promptContent && x.promptNum == y.promptNum && x.isUsed == y.isUsed;
    });
}

const QString editorRoute = QStringLiteral("addChangePromptsName");

} // namespace

PromptsPageState::PromptsPageState(QObject *parent) : QObject(parent)
{
    // The row menu's requests are forwarded unchanged to the view.
    connect(&m_rowMenu, &RowMenuTarget::openRequested, this, &PromptsPageState::rowMenuRequested);
    connect(&m_rowMenu, &RowMenuTarget::closeRequested, this, &PromptsPageState::rowMenuCloseRequested);
    // Starts from what the store holds now, so rows show before the first synchronisation answers.
    m_own.setPrompts(PromptProvider::promptList);
    EventBus &bus = EventBusUtil::getInstance();
    m_tabSubscription = bus.on<TabBarSelectEvent>(this, [this](const TabBarSelectEvent &event) {
        m_currentTab = event.currentIndex;
        emit changed();
        // Only home tab 1 with a signed-in user starts a load; other tabs just update currentTab.
        if (m_currentTab == 1 && LoginManager::instance().isUserLogin())
            getUserData();
    });
    m_checkSubscription = bus.on<PromptsCheckEvent>(this, [this](const PromptsCheckEvent &) {
        // A prompts-check event switches the page to the community list and loads it.
        m_ownMode = false;
        emit changed();
        getComData();
    });
    connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, &PromptsPageState::applicationResumed);
    QTimer::singleShot(firstLoadDelay, this, [this] {
        // Skipped when a tab-select, a resume or another path has already started a load.
        if (!m_loadStarted)
            getUserData();
    });
}

PromptsPageState::~PromptsPageState()
{
    // The subscriptions and the route observer hold callbacks that capture this; cancelling them
    // keeps them from running on a destroyed object.
    m_tabSubscription.cancel();
    m_checkSubscription.cancel();
    MyApp::routeObserver().unsubscribe(this);
}

void PromptsPageState::setCurrentTab(int tab)
{
    // A repeated value emits nothing.
    if (tab == m_currentTab)
        return;
    m_currentTab = tab;
    emit changed();
}

void PromptsPageState::setRouteKey(int key)
{
    if (key == m_routeKey)
        return;
    m_routeKey = key;
    // Dialogs, toasts and the loading overlay are not routes: closing them does not come here,
    // so a deletion or an installation refreshes only through its own synchronisation.
    MyApp::routeObserver().subscribe(this, key, [this] { screenAboveClosed(); });
    emit changed();
}

void PromptsPageState::screenAboveClosed()
{
    // The own list is refreshed even while the community tab is shown.
    if (LoginManager::instance().isUserLogin() && m_currentTab == 1)
        getUserData();
}

void PromptsPageState::applicationResumed()
{
    // This is the same condition as screenAboveClosed, but here the spinner shows even when the
    // list already has rows.
    if (m_currentTab != 1 || !LoginManager::instance().isUserLogin())
        return;
    m_loading = true;
    emit changed();
    getUserData();
}

void PromptsPageState::takeStoreList()
{
    // The model is replaced only on a real difference, so a synchronisation that changed nothing
    // leaves the view's rows alone.
    if (!samePrompts(m_own.prompts(), PromptProvider::promptList))
        m_own.setPrompts(PromptProvider::promptList);
}

void PromptsPageState::getUserData()
{
    // The shown list is the store's list: after a new sign-in or a sign-out it is the store's
    // current one, not the previous user's.
    m_loadStarted = true;
    takeStoreList();
    if (!LoginManager::instance().isUserLogin()) {
        // Nobody to synchronise for: asking the service would only be answered with "sign in"
        // (and open the sign-in screen over a home that the user has not left).
        m_loading = false;
        emit changed();
        return;
    }
    // The spinner covers only an empty list; with rows on screen the synchronisation runs quietly.
    if (m_own.rowCount() == 0)
        m_loading = true;
    emit changed();
    QString timestamp;
    try {
        // If the store cannot be read, no request is sent and loading ends.
        timestamp = PromptProvider().getTimestamp();
    } catch (const DatabaseError &) {
        m_loading = false;
        emit changed();
        return;
    }
    QPointer<PromptsPageState> self(this);
    Api::syncPrompts(timestamp, [self](std::optional<PromptInfoModel> reply) {
        // A reply after the page is gone is dropped before the merge as well.
        if (!self)
            return;
        // A missing reply skips the merge, but the store is still copied and loading ends.
        if (reply) {
            try {
                PromptProvider().syncPromptList2Db(*reply);
            } catch (const DatabaseError &) {
                // The store rolled the merge back; the list keeps what it held.
                self->m_loading = false;
                emit self->changed();
                return;
            }
        }
        self->takeStoreList();
        self->m_loading = false;
        emit self->changed();
    });
}

void PromptsPageState::getComData()
{
    if (m_community.rowCount() == 0) {
        m_loading = true;
        emit changed();
    }
    QPointer<PromptsPageState> self(this);
    // Each request takes the next number. For example, with requests 3 and 4 in flight, the reply
    // to 3 is dropped; an installation that raises the count to 5 drops the reply to 4 too.
    const quint64 generation = ++m_communityGeneration;
    Api::getCommunityPrompts([self, generation](std::optional<CommunityPromptInfoModel> reply) {
        if (!self || generation != self->m_communityGeneration)
            return; // a newer request or an installation has made this reply stale
        // Without a reply the previous community rows stay.
        if (reply)
            self->m_community.setPrompts(reply->promptList);
        self->m_loading = false;
        emit self->changed();
    });
}

void PromptsPageState::selectTab(int tab)
{
    // Any other value is ignored.
    if (tab != 0 && tab != 1)
        return;
    m_ownMode = tab == 0;
    emit changed();
    if (m_ownMode)
        getUserData();
    else
        getComData();
}

void PromptsPageState::addPrompt()
{
    XRouter::router().push(editorRoute, {{QStringLiteral("isAdd"), QStringLiteral("1")}});
}

void PromptsPageState::openOwn(int row)
{
    if (row < 0 || row >= m_own.rowCount())
        return;
    emit closeSwipeRequested();
    // In Change mode only the id travels, and the editor reads the texts from the store.
    XRouter::router().push(editorRoute, {{QStringLiteral("promptsId"), m_own.prompts().at(row).promptId}});
}

void PromptsPageState::openCommunity(int row)
{
    if (row < 0 || row >= m_community.rowCount())
        return;
    const PromptInfo &prompt = m_community.prompts().at(row);
    // In View mode the texts themselves travel, because the editor reads a community prompt from
    // its parameters, not from the store.
    XRouter::router().push(editorRoute, {{QStringLiteral("noUsed"), QStringLiteral("1")},
                                         {QStringLiteral("promptTitle"), prompt.promptTitle},
                                         {QStringLiteral("promptDesc"), prompt.promptDesc},
                                         {QStringLiteral("promptContent"), prompt.promptContent}});
}

void PromptsPageState::deletePrompt(int row)
{
    if (row < 0 || row >= m_own.rowCount())
        return;
    // The id is kept, not the row, because the list can be refreshed while the confirmation is
    // open and deletePrompts works by id.
    const QString promptId = m_own.prompts().at(row).promptId;
    NorvoLocalManager &texts = NorvoLocalManager::of();
    QPointer<PromptsPageState> self(this);
    Dialogs::instance().showAlertDialog(QString(), texts.promptsDeleteAlertContent(), texts.promptsDeleteAlertOK(),
                                        texts.promptsDeleteAlertCancel(), [self, promptId] {
                                            if (self)
                                                self->deletePrompts(promptId);
                                        });
}

QString PromptsPageState::usedByChatText(const QString &respMsg)
{
    NorvoLocalManager &texts = NorvoLocalManager::of();
    // respMsg appears twice, between the three catalogue pieces.
    return texts.promptDeleteErrorBecauseChatOne() + respMsg + texts.promptDeleteErrorBecauseChatTwo() + respMsg
        + texts.promptDeleteErrorBecauseChatThree();
}

void PromptsPageState::deletePrompts(const QString &promptId)
{
    XLoading::show();
    QPointer<PromptsPageState> self(this);
    Api::deletePrompts(promptId, [self, promptId](std::optional<BaseModel> reply) {
        XLoading::hide();
        if (!reply) {
            ToastUtil::show(NorvoLocalManager::of().promptsDeleteErr());
            return;
        }
        // On code "2" the open swipe row closes and the list is left unchanged.
        if (reply->respCode == QLatin1String("2")) {
            // A chat still uses the prompt: the service names it in respMsg.
            ToastUtil::show(usedByChatText(reply->respMsg));
            if (self)
                emit self->closeSwipeRequested();
            return;
        }
        ToastUtil::show(reply->respMsg);
        // After the toast, any code other than "1" leaves the list as it was.
        if (reply->respCode != QLatin1String("1") || !self)
            return;
        // The shown list is the store's: the prompt leaves both until the next synchronisation
        // reports the deletion to the store.
        for (qsizetype i = 0; i < PromptProvider::promptList.size(); ++i) {
            if (PromptProvider::promptList.at(i).promptId == promptId) {
                PromptProvider::promptList.removeAt(i);
                break;
            }
        }
        self->m_own.removeAt(self->m_own.rowOf(promptId));
        emit self->changed();
        // The follow-up synchronisation brings the list back in line with the service.
        self->getUserData();
    });
}

void PromptsPageState::comInstall(int row)
{
    if (row < 0 || row >= m_community.rowCount())
        return;
    const PromptInfo &prompt = m_community.prompts().at(row);
    // An installed row does nothing.
    if (prompt.isUsed == QLatin1String("1"))
        return;
    // An installed prompt could not be stored, so it would never show: the notice comes instead.
    if (DatabaseNotice::showIfUnusable())
        return;
    // The id is copied because the reference points into the community rows, which a community
    // reply can replace before this reply arrives.
    const QString promptId = prompt.promptId;
    XLoading::show();
    QPointer<PromptsPageState> self(this);
    Api::usedCommunityPrompts(promptId, [self, promptId](std::optional<BaseModel> reply) {
        XLoading::hide();
        if (!reply) {
            ToastUtil::show(NorvoLocalManager::of().promptsInstallErr());
            return;
        }
        ToastUtil::show(reply->respMsg);
        if (reply->respCode != QLatin1String("1") || !self)
            return;
        // Raising the generation drops any community reply still in flight, since that reply was
        // answered before the installation and would show the prompt as not installed.
        ++self->m_communityGeneration;
        // The row is looked up again by id because it may have moved while the request ran.
        self->m_community.setInstalled(self->m_community.rowOf(promptId));
        emit self->changed();
        // The installed prompt reaches the own list through the synchronisation.
        self->getUserData();
    });
}
