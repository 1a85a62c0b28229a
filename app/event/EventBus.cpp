#include "EventBus.h"

#include <QMetaObject>
#include <vector>

void EventSubscription::cancel()
{
    if (m_bus)
        m_bus->cancel(m_id);
}

bool EventSubscription::isActive() const
{
    return m_bus && m_bus->isSubscribed(m_id);
}

EventBus::EventBus(QObject *parent) : QObject(parent) {}

EventSubscription EventBus::subscribe(QObject *context, std::function<void(const BaseEventModel &)> deliver)
{
    Q_ASSERT(context);
    const quint64 id = m_nextId++;
    m_listeners.emplace(id, Listener{context, std::move(deliver)});
    connect(context, &QObject::destroyed, this, [this, id] { cancel(id); });
    return EventSubscription(this, id);
}

void EventBus::cancel(quint64 id)
{
    m_listeners.erase(id);
}

void EventBus::post(std::shared_ptr<const BaseEventModel> event)
{
    if (!event)
        return;
    // Subscription ids only grow, so "subscribed when posted" is "id below the next id now".
    const quint64 lastIdAtPost = m_nextId - 1;
    // Queued calls to one receiver run in the order they were queued: events keep their order.
    QMetaObject::invokeMethod(
        this, [this, event = std::move(event), lastIdAtPost] { deliver(event, lastIdAtPost); }, Qt::QueuedConnection);
}

void EventBus::deliver(const std::shared_ptr<const BaseEventModel> &event, quint64 lastIdAtPost)
{
    // A listener may subscribe or cancel others while it runs: collect the ids first and check
    // each one again just before calling it.
    std::vector<quint64> ids;
    for (const auto &[id, listener] : m_listeners) {
        if (id > lastIdAtPost)
            break;
        ids.push_back(id);
    }
    for (quint64 id : ids) {
        auto found = m_listeners.find(id);
        if (found == m_listeners.end() || !found->second.context)
            continue;
        auto deliverTo = found->second.deliver; // the listener may cancel itself while running
        deliverTo(*event);
    }
}

EventBus &EventBusUtil::getInstance()
{
    static EventBus *bus = new EventBus; // lives until the process ends
    return *bus;
}
