#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

// Tells subscribed screens that the screen stacked directly above their route was popped.
// Dialogs, sheets, toasts and the loading overlay are not routes, so closing them tells nobody.
class RouteObserver : public QObject {
    Q_OBJECT
public:
    explicit RouteObserver(QObject *parent = nullptr);

    // `didPopNext` runs each time the route above `routeKey` is popped, until `subscriber` is
    // destroyed or unsubscribes. A subscriber that subscribes again replaces its earlier entry.
    void subscribe(QObject *subscriber, int routeKey, std::function<void()> didPopNext);
    void unsubscribe(QObject *subscriber);
    bool isSubscribed(const QObject *subscriber) const;

    // Called by the router after a pop: `uncoveredKey` is the route that is on top again.
    void didPop(int poppedKey, int uncoveredKey);

private:
    struct Entry {
        QPointer<QObject> subscriber;
        int routeKey;
        std::function<void()> didPopNext;
        QMetaObject::Connection destroyed;
    };
    std::vector<Entry> m_entries;
};
