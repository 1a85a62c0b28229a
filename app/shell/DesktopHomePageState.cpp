#include "DesktopHomePageState.h"

#include "event/AppEvents.h"

DesktopHomePageState::DesktopHomePageState(QObject *parent) : QObject(parent)
{
    EventBus &bus = EventBusUtil::getInstance();
    m_chatSubscription = bus.on<ChatListEvent>(this, [this](const ChatListEvent &event) { m_model.update(event.args); });
    m_loginSubscription = bus.on<LoginEvent>(this, [this](const LoginEvent &) { m_model.update(std::nullopt); });
}

DesktopHomePageState::~DesktopHomePageState()
{
    m_loginSubscription.cancel();
    m_chatSubscription.cancel();
}
