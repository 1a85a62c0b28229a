#pragma once

#include "BaseEventModel.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class EventBus;

// What `EventBus::on` returns: keep it to end the subscription early with `cancel`. Dropping the
// handle does not cancel; the subscription also ends when its context object is destroyed.
class EventSubscription {
public:
    EventSubscription() = default;
    void cancel();
    bool isActive() const;

private:
    friend class EventBus;
    EventSubscription(EventBus *bus, quint64 id) : m_bus(bus), m_id(id) {}
    QPointer<EventBus> m_bus;
    quint64 m_id = 0;
};

// One broadcast channel of events. `post` returns at once; each listener runs later on the UI
// thread, events in the order posted, and only listeners that were subscribed when the event was
// posted hear it.
class EventBus : public QObject {
    Q_OBJECT
public:
    explicit EventBus(QObject *parent = nullptr);

    void post(std::shared_ptr<const BaseEventModel> event);
    template <class Event>
    void post(Event event)
    {
        post(std::shared_ptr<const BaseEventModel>(std::make_shared<const Event>(std::move(event))));
    }

    // Listens to the events of type `Event` until `context` is destroyed or the subscription is
    // cancelled.
    template <class Event>
    EventSubscription on(QObject *context, std::function<void(const Event &)> listener)
    {
        return subscribe(context, [listener = std::move(listener)](const BaseEventModel &event) {
            if (auto typed = dynamic_cast<const Event *>(&event))
                listener(*typed);
        });
    }
    // Listens to every event.
    EventSubscription onAll(QObject *context, std::function<void(const BaseEventModel &)> listener)
    {
        return subscribe(context, std::move(listener));
    }

private:
    friend class EventSubscription;
    struct Listener {
        QPointer<QObject> context;
        std::function<void(const BaseEventModel &)> deliver;
    };

    EventSubscription subscribe(QObject *context, std::function<void(const BaseEventModel &)> deliver);
    void cancel(quint64 id);
    bool isSubscribed(quint64 id) const { return m_listeners.count(id) != 0; }
    void deliver(const std::shared_ptr<const BaseEventModel> &event, quint64 lastIdAtPost);

    std::map<quint64, Listener> m_listeners; // ordered by subscription
    quint64 m_nextId = 1;
};

// The process-wide bus, made on first use.
namespace EventBusUtil {
EventBus &getInstance();
}
