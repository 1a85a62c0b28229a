#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

// The application's one route table and navigation stack. C++ owns the stack; the QML router view
// (RouterView.qml) mirrors it with a StackView, so the navigation rules are testable without a window.
//
// A routed page is a QML file named after its page class (qrc:/Norvo/<PageClass>.qml) that declares
// `property var params` (the route parameters, a map of strings) and `property int routeKey` (its
// route, for MyApp::routeObserver).
class XRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QString location READ location NOTIFY stackChanged)
public:
    // How a page enters and leaves.
    enum class PageKind {
        Plain, // no visible animation (nominal 300 ms); the route below stays painted
        IosPage, // the iOS-style slide with swipe back
        Standard, // a 300 ms fade that follows the route animation
        RouterDefault, // the router's own page (the first location)
    };
    Q_ENUM(PageKind)

    // When a route asks for no transition.
    enum class NoTransition { Never, Always, InDesktopStyle, RouterDefault };

    struct Route {
        QString name;
        QStringList parameterKeys; // the keys its screen reads
        NoTransition noTransition;
        // The page class shown, decided when the page is built.
        std::function<QString()> pageClass;
        QString path() const { return QLatin1Char('/') + name; }
    };

    struct Page {
        int key = 0;
        QString name;
        QString pageClass;
        QVariantMap params;
        PageKind kind = PageKind::Standard;
        std::function<void(const QVariant &)> onPopped;
        QString location() const;
    };

    static XRouter &router();
    static XRouter *create(QQmlEngine *, QJSEngine *);

    // The table, in the order in which it is registered.
    static const QList<Route> &routes();
    static const Route *findRoute(const QString &name);
    // The page kind for the current platform: `noTransition` first, then iOS, then the fade.
    static PageKind buildTransition(bool noTransition);
    static PageKind pageKindFor(const Route &route);

    // Stacks the named screen over the current one. `onPopped` receives the pop result. False for
    // an unknown name.
    bool push(const QString &name, const QVariantMap &params, std::function<void(const QVariant &)> onPopped);
    Q_INVOKABLE bool push(const QString &name, const QVariantMap &params = {});
    // Replaces the whole stack by the named screen.
    Q_INVOKABLE bool go(const QString &name, const QVariantMap &params = {});
    // Closes the top screen; the last screen is never popped.
    Q_INVOKABLE bool pop(const QVariant &result = {});
    Q_INVOKABLE bool canPop() const { return m_pages.size() > 1; }
    // Closes the page `routeKey` when it is the top one (a screen closing itself).
    Q_INVOKABLE bool popRoute(int routeKey, const QVariant &result = {});

    // The route that the request pipeline opens when the service says sign-in is needed.
    void showLoginRequired();

    int depth() const { return int(m_pages.size()); }
    QString location() const;
    const QList<Page> &pages() const { return m_pages; }
    // The route on top, the one a screen being built belongs to.
    Q_INVOKABLE int topRouteKey() const;
    // What the view needs to build a page: source, properties, transition.
    Q_INVOKABLE QVariantList viewPages() const;

    // The QML file of a page class.
    static QUrl pageSource(const QString &pageClass);

    // Back to the first location with nothing else on the stack (tests, the gallery).
    void resetForTesting();

signals:
    void stackChanged();
    // For the view: a page to stack, the top page to close, or a new whole stack.
    void pagePushed(const QVariantMap &page);
    void pagePopped(const QVariantMap &page);
    void stackReplaced(const QVariantList &pages);

private:
    XRouter();
    Page makePage(const Route &route, const QVariantMap &params);
    static QVariantMap viewPage(const Page &page);

    QList<Page> m_pages;
    int m_nextKey = 1;
};
