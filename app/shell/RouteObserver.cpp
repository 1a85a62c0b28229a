#include "RouteObserver.h"

#include <algorithm>

RouteObserver::RouteObserver(QObject *parent) : QObject(parent) {}

void RouteObserver::subscribe(QObject *subscriber, int routeKey, std::function<void()> didPopNext)
{
    Q_ASSERT(subscriber);
    unsubscribe(subscriber);
    const QMetaObject::Connection destroyed =
        connect(subscriber, &QObject::destroyed, this, [this, subscriber] { unsubscribe(subscriber); });
    m_entries.push_back({subscriber, routeKey, std::move(didPopNext), destroyed});
}

void RouteObserver::unsubscribe(QObject *subscriber)
{
    std::erase_if(m_entries, [subscriber](const Entry &entry) {
        if (entry.subscriber && entry.subscriber != subscriber)
            return false;
        QObject::disconnect(entry.destroyed);
        return true;
    });
}

bool RouteObserver::isSubscribed(const QObject *subscriber) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [subscriber](const Entry &entry) { return entry.subscriber == subscriber; });
}

void RouteObserver::didPop(int poppedKey, int uncoveredKey)
{
    Q_UNUSED(poppedKey)
    // Copy first: a screen may subscribe, unsubscribe or navigate while it refreshes.
    std::vector<QPointer<QObject>> subscribers;
    for (const Entry &entry : m_entries) {
        if (entry.routeKey == uncoveredKey && entry.subscriber)
            subscribers.push_back(entry.subscriber);
    }
    for (const QPointer<QObject> &subscriber : subscribers) {
        if (!subscriber)
            continue;
        auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) {
            return entry.subscriber == subscriber && entry.routeKey == uncoveredKey;
        });
        if (found == m_entries.end())
            continue;
        auto callback = found->didPopNext;
        if (callback)
            callback();
    }
}
