#include "DesktopHomePageState.h"

#include "core/DeviceSettings.h"
#include "event/AppEvents.h"

#include <algorithm>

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

void DesktopHomePageState::setAvailableWidth(int width)
{
    if (width == m_availableWidth)
        return;
    m_availableWidth = width;
    emit layoutChanged();
}

int DesktopHomePageState::listMinimum() const
{
    return railShown() ? railWidth : listMinimumWidth;
}

int DesktopHomePageState::listMaximum() const
{
    if (railShown())
        return railWidth;
    return std::max(listMinimumWidth, m_availableWidth - dividerWidth - chatMinimumWidth);
}

int DesktopHomePageState::listWidth() const
{
    if (railShown())
        return railWidth;
    const int kept = DeviceSettings::instance().listWidth();
    return std::clamp(kept > 0 ? kept : listInitialWidth, listMinimum(), listMaximum());
}

bool DesktopHomePageState::canExpand() const
{
    return m_availableWidth >= listMinimumWidth + dividerWidth + chatMinimumWidth;
}

bool DesktopHomePageState::railShown() const
{
    return DeviceSettings::instance().listCollapsed() || !canExpand();
}

void DesktopHomePageState::toggleList()
{
    DeviceSettings &device = DeviceSettings::instance();
    if (!device.listCollapsed() && !canExpand())
        return; // the rail stays while the window is too narrow; nothing to toggle
    device.setListCollapsed(!device.listCollapsed());
    emit layoutChanged();
}

void DesktopHomePageState::keepListWidth(int width)
{
    if (railShown())
        return;
    DeviceSettings::instance().setListWidth(std::clamp(width, listMinimum(), listMaximum()));
    emit layoutChanged();
}
