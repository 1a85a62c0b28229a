#include "ChatListPageState.h"

#include "core/AppLifecycle.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "database/ChatConversationProvider.h"
#include "database/DatabaseError.h"
#include "database/PromptProvider.h"
#include "database/ShortMessageChanges.h"
#include "event/AppEvents.h"
#include "event/EventManager.h"
#include "network/Api.h"
#include "shell/DatabaseNotice.h"
#include "shell/Dialogs.h"
#include "shell/MyApp.h"
#include "shell/NorvoLocalManager.h"
#include "shell/RouteObserver.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

ChatListPageState::ChatListPageState(QObject *parent)
    : QObject(parent)
    , m_search([this](const ChatConversationData &chat, const QVariantMap &focus) { openChat(chat, focus); })
{
    connect(&m_rowMenu, &RowMenuTarget::openRequested, this, &ChatListPageState::rowMenuRequested);
    connect(&m_rowMenu, &RowMenuTarget::closeRequested, this, &ChatListPageState::rowMenuCloseRequested);
    EventBus &bus = EventBusUtil::getInstance();
    m_loginSubscription = bus.on<LoginEvent>(this, [this](const LoginEvent &) {
        // Another user, or none: nothing of the last search may stay on screen.
        m_search.clear();
        m_search.setCurrentChat(std::nullopt);
        syncChatList();
    });
    m_tabSubscription = bus.on<TabBarSelectEvent>(this, [this](const TabBarSelectEvent &event) {
        m_currentTab = event.currentIndex;
        emit changed();
        syncChatList();
    });
    connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, &ChatListPageState::applicationResumed);
    connect(&ShortMessageChanges::instance(), &ShortMessageChanges::stored, &m_rows, &ChatListRows::setShortMsg);
    syncChatList();
}

ChatListPageState::~ChatListPageState()
{
    m_loginSubscription.cancel();
    m_tabSubscription.cancel();
    MyApp::routeObserver().unsubscribe(this);
}

void ChatListPageState::setCurrentTab(int tab)
{
    if (tab == m_currentTab)
        return;
    m_currentTab = tab;
    emit changed();
}

void ChatListPageState::setRouteKey(int key)
{
    if (key == m_routeKey)
        return;
    m_routeKey = key;
    // A screen stacked above closed: refresh a moment later (dialogs and the loading overlay are
    // not routes, so closing them does not come here).
    MyApp::routeObserver().subscribe(this, key, [this] { QTimer::singleShot(200, this, &ChatListPageState::syncChatList); });
    emit changed();
}

void ChatListPageState::setPointerOverList(bool over)
{
    if (over == m_pointerOverList)
        return;
    m_pointerOverList = over;
    m_rows.holdOrder(over);
    emit changed();
}

void ChatListPageState::applicationResumed()
{
    if (m_currentTab != 0 || !LoginManager::instance().isUserLogin())
        return;
    m_syncing = true;
    emit changed();
    syncChatList();
}

bool ChatListPageState::fillFromStore(const std::optional<SyncChatListModel> &reply)
{
    try {
        m_rows.setRows(ChatConversationProvider().syncChatList2Db(reply));
        // A chat removed by the merge leaves the results with it.
        if (m_search.active())
            m_search.search();
        return true;
    } catch (const DatabaseError &) {
        // The store rolled the merge back; the rows on screen stay until a merge succeeds.
        return false;
    }
}

void ChatListPageState::syncChatList()
{
    if (m_currentTab != 0)
        return;
    if (!LoginManager::instance().isUserLogin()) {
        m_firstLoad = false;
        m_rows.setRows({});
        emit changed();
        return;
    }
    if (empty()) {
        m_syncing = true;
        fillFromStore(std::nullopt);
        // The stored rows show at once, under the title's syncing mark: a service that is slow
        // to answer must not hide them. With none stored the body stays blank until it answers,
        // rather than flash the empty view.
        if (!empty())
            m_firstLoad = false;
        emit changed();
    }
    QString timestamp;
    try {
        timestamp = ChatConversationProvider().getTimestamp();
    } catch (const DatabaseError &) {
        m_firstLoad = false;
        m_syncing = false;
        emit changed();
        return;
    }
    QPointer<ChatListPageState> self(this);
    Api::syncChatList(timestamp, [self](std::optional<SyncChatListModel> reply) {
        if (!self)
            return;
        self->m_firstLoad = false;
        if (reply)
            self->fillFromStore(reply);
        self->m_syncing = false;
        emit self->changed();
    });
}

QVariantMap ChatListPageState::chatParams(const ChatConversationData &row)
{
    auto orNull = [](const std::optional<QString> &value) { return value ? QVariant(*value) : QVariant(); };
    return {
        {QStringLiteral("uuid"), row.chatId.value_or(QStringLiteral("null"))},
        {QStringLiteral("chatName"), orNull(row.chatName)},
        {QStringLiteral("maxTokens"), QString::number(row.maxTokens)},
        {QStringLiteral("needContext"),
         row.useContext ? QString::fromLatin1(*row.useContext ? "true" : "false") : QStringLiteral("null")},
        {QStringLiteral("promptId"), orNull(row.promptId)},
    };
}

void ChatListPageState::setSelectedChatId(const std::optional<QString> &chatId)
{
    m_selectedChatId = chatId;
    m_rows.setSelectedChatId(chatId);
}

void ChatListPageState::open(int row)
{
    if (row < 0 || row >= m_rows.rowCount())
        return;
    openChat(m_rows.rows()[size_t(row)].chat());
}

void ChatListPageState::openNeighbour(int step)
{
    const auto &rows = m_rows.rows();
    const int count = int(rows.size());
    if (count == 0 || step == 0)
        return;
    const auto shown = std::find_if(rows.begin(), rows.end(), [this](const ChatListRow &row) {
        return m_selectedChatId && row.chatId == m_selectedChatId;
    });
    const int current = shown == rows.end() ? (step > 0 ? -1 : count) : int(shown - rows.begin());
    open(((current + step) % count + count) % count);
}

void ChatListPageState::openChat(const ChatConversationData &chat, const QVariantMap &extra)
{
    QVariantMap params = chatParams(chat);
    params.insert(extra);
    m_search.setCurrentChat(chat);
    if (useDesktopStyle()) {
        setSelectedChatId(chat.chatId);
        EventBusUtil::getInstance().post(ChatListEvent(params));
    } else {
        setSelectedChatId(std::nullopt);
        XRouter::router().push(QStringLiteral("chat"), params);
    }
}

void ChatListPageState::deleteChat(int row)
{
    if (row < 0 || row >= m_rows.rowCount())
        return;
    const std::optional<QString> chatId = m_rows.rows()[size_t(row)].chatId;
    NorvoLocalManager &texts = NorvoLocalManager::of();
    QPointer<ChatListPageState> self(this);
    Dialogs::instance().showAlertDialog(QString(), texts.chatListDeleteAlertContent(), texts.chatListDeleteAlertOK(),
                                        texts.chatListDeleteAlertCancel(), [self, chatId] {
                                            if (self)
                                                self->_deleteConfirmed(chatId);
                                        });
}

void ChatListPageState::_deleteConfirmed(const std::optional<QString> &chatId)
{
    if (!chatId)
        return;
    XLoading::show();
    QPointer<ChatListPageState> self(this);
    Api::deleteChat(*chatId, [self](std::optional<BaseModel> reply) {
        XLoading::hide();
        if (!reply) {
            ToastUtil::show(NorvoLocalManager::of().chatListDeleteError());
            return;
        }
        if (reply->respCode == QStringLiteral("1") && self) {
            self->setSelectedChatId(std::nullopt);
            self->m_search.setCurrentChat(std::nullopt);
            self->syncChatList();
            EventBusUtil::getInstance().post(ChatListEvent());
        }
        if (!reply->respMsg.isEmpty())
            ToastUtil::show(reply->respMsg);
    });
}

void ChatListPageState::addChat()
{
    if (!LoginManager::instance().isUserLogin()) {
        XRouter::router().push(QStringLiteral("login"));
        return;
    }
    // A chat added now could not be stored, so it would never show: the notice comes instead.
    if (DatabaseNotice::showIfUnusable())
        return;
    m_promptChoices.clear();
    XLoading::show();
    QList<PromptInfo> prompts;
    try {
        prompts = PromptProvider().getUserPromptList();
    } catch (const DatabaseError &) {
        // Without the stored prompts the sheet offers none.
    }
    XLoading::hide();
    m_promptChoices = prompts;
    m_chosenPrompt.reset();
    m_sheetPage = 0;
    emit sheetChanged();
    emit addSheetRequested();
}

void ChatListPageState::commitAddChat(const QString &name)
{
    if (name.isEmpty()) {
        ToastUtil::show(NorvoLocalManager::of().chatListAddChatNamePlaceNull());
        return;
    }
    XLoading::show();
    QPointer<ChatListPageState> self(this);
    const QString promptId = m_chosenPrompt ? m_chosenPrompt->promptId : QString();
    Api::addChat(name, promptId, [self](std::optional<AddChatModel> reply) {
        XLoading::hide();
        if (!reply) {
            ToastUtil::show(NorvoLocalManager::of().chatListAddChatAddError());
            return;
        }
        if (reply->respCode == QStringLiteral("1") && self) {
            self->syncChatList();
            emit self->addSheetCloseRequested();
        }
        if (!reply->respMsg.isEmpty())
            ToastUtil::show(reply->respMsg);
    });
}

QVariantList ChatListPageState::promptChoices() const
{
    QVariantList list;
    for (const PromptInfo &prompt : m_promptChoices)
        list.append(QVariantMap{{QStringLiteral("promptId"), prompt.promptId},
                                {QStringLiteral("title"), prompt.promptTitle}});
    return list;
}

int ChatListPageState::chosenPrompt() const
{
    if (!m_chosenPrompt)
        return -1;
    for (int i = 0; i < m_promptChoices.size(); ++i) {
        if (m_promptChoices[i].promptId == m_chosenPrompt->promptId)
            return i;
    }
    return -1;
}

QString ChatListPageState::chosenPromptTitle() const
{
    return m_chosenPrompt ? m_chosenPrompt->promptTitle : NorvoLocalManager::of().chatListAddChatPromptNone();
}

void ChatListPageState::setNameEditing(bool editing)
{
    if (m_nameEditing == editing)
        return;
    m_nameEditing = editing;
    emit sheetChanged();
}

void ChatListPageState::openPromptPage()
{
    if (m_promptChoices.isEmpty())
        return;
    m_sheetPage = 1;
    emit sheetChanged();
}

void ChatListPageState::choosePrompt(int choice)
{
    if (choice >= 0 && choice < m_promptChoices.size())
        m_chosenPrompt = m_promptChoices[choice];
    else
        m_chosenPrompt.reset();
    m_sheetPage = 0;
    emit sheetChanged();
}

void ChatListPageState::closePromptPage()
{
    m_sheetPage = 0;
    emit sheetChanged();
}

void ChatListPageState::goCheckPrompts()
{
    emit addSheetCloseRequested();
    EventManager::goCheckPromptCom();
}

void ChatListPageState::sheetClosed()
{
    m_sheetPage = 0;
    m_nameEditing = false;
    emit sheetChanged();
}
