#include "HomePageState.h"

#include "XRouter.h"
#include "core/LoginManager.h"
#include "event/AppEvents.h"


HomePageState::HomePageState(QObject *parent) : QObject(parent)
{
    EventBus &bus = EventBusUtil::getInstance();
    m_loginSubscription = bus.on<LoginEvent>(this, [this](const LoginEvent &event) {
        if (!event.loginStatus)
            changeTabBar(0);
    });
    m_checkSubscription = bus.on<TabBarCheckEvent>(this, [this](const TabBarCheckEvent &) {
        if (LoginManager::instance().isUserLogin())
            changeTabBar(1);
    });
}

HomePageState::~HomePageState()
{
    m_loginSubscription.cancel();
    m_checkSubscription.cancel();
}

void HomePageState::tapTab(int index)
{
    if (!LoginManager::instance().isUserLogin() && index != 0) {
        XRouter::router().push(QStringLiteral("login"));
        return;
    }
    changeTabBar(index);
}

void HomePageState::changeTabBar(int index)
{
    if (index < 0 || index >= tabCount)
        return;
    _onPageChanged(index); // the page view jumps without animation
    EventBusUtil::getInstance().post(TabBarSelectEvent(index));
}

void HomePageState::_onPageChanged(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    // Built before it is shown, so that the tab shows its page from its first frame.
    if (!m_tabsBuilt[index]) {
        m_tabsBuilt[index] = true;
        emit tabsBuiltChanged();
    }
    emit currentIndexChanged();
}

QUrl HomePageState::tabSourceFor(int index)
{
    static const char *const classes[tabCount] = {"ChatListPage", "PromptsPage", "PersonalPage"};
    return index >= 0 && index < tabCount ? XRouter::pageSource(QString::fromLatin1(classes[index])) : QUrl();
}
