#include "XRouter.h"

#include "MyApp.h"
#include "RouteObserver.h"
#include "core/Platform.h"
#include "event/EventManager.h"
#include "network/SessionNotifier.h"

#include <QJSEngine>
#include <QUrlQuery>

namespace {

QString fixed(const char *pageClass)
{
    return QString::fromLatin1(pageClass);
}

// Route parameters travel as strings: numbers and flags in their text form.
QVariantMap asStrings(const QVariantMap &params)
{
    QVariantMap strings;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (it.value().isNull())
            strings.insert(it.key(), QString());
        else if (it.value().typeId() == QMetaType::Bool)
            strings.insert(it.key(), it.value().toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        else
            strings.insert(it.key(), it.value().toString());
    }
    return strings;
}

} // namespace

QString XRouter::Page::location() const
{
    QUrl url;
    url.setPath(QLatin1Char('/') + name);
    QUrlQuery query;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.addQueryItem(it.key(), it.value().toString());
    url.setQuery(query);
    return url.toString();
}

const QList<XRouter::Route> &XRouter::routes()
{
    using N = NoTransition;
    static const QList<Route> table = {
        {"md", {"text"}, N::Never, [] { return fixed("MarkdownPage"); }},
        // The desktop home owns the selected-chat model itself.
        {"home", {}, N::Always,
         [] { return useDesktopStyle() ? fixed("DesktopHomePage") : fixed("HomePage"); }},
        {"splash", {}, N::RouterDefault, [] { return fixed("SplashPage"); }},
        // ChatPage shows its back control unless told otherwise (the desktop pane hides it).
        {"chat", {"uuid", "chatName", "maxTokens", "promptId"}, N::Never, [] { return fixed("ChatPage"); }},
        {"addChangePromptsName",
         {"isAdd", "noUsed", "promptsId", "promptTitle", "promptDesc", "promptContent"},
         N::Always,
         [] { return fixed("PromptsAddChangePage"); }},
        {"chargeAppKeyName", {"channelType"}, N::Always, [] { return fixed("ChargeAppKeyPage"); }},
        {"login", {}, N::InDesktopStyle, [] { return fixed("ChatLoginPage"); }},
        {"personal", {}, N::Never, [] { return fixed("PersonalPage"); }},
        {"web", {"url", "title"}, N::Never, [] { return fixed("WebViewPage"); }},
        {"emailCode", {"netEmail", "isFromForget"}, N::InDesktopStyle, [] { return fixed("ChatEmailCodePage"); }},
        {"registerPasswordName", {"netEmail"}, N::InDesktopStyle, [] { return fixed("ChatPassWordPage"); }},
        {"loginPasswordName", {"netEmail"}, N::InDesktopStyle, [] { return fixed("ChatLoginPassWordPage"); }},
        {"resetPasswordName", {"netEmail", "isFromForget"}, N::InDesktopStyle,
         [] { return fixed("ChatResetPassWordPage"); }},
        {"changeName", {}, N::InDesktopStyle, [] { return fixed("PersonalChangeNamePage"); }},
        {"settingName", {}, N::InDesktopStyle, [] { return fixed("ChatSettingPage"); }},
    };
    return table;
}

const XRouter::Route *XRouter::findRoute(const QString &name)
{
    for (const Route &route : routes()) {
        if (route.name == name)
            return &route;
    }
    return nullptr;
}

XRouter::PageKind XRouter::buildTransition(bool noTransition)
{
    if (noTransition)
        return PageKind::Plain;
    if (Platform::instance().operatingSystem() == QLatin1String("ios"))
        return PageKind::IosPage;
    return PageKind::Standard;
}

XRouter::PageKind XRouter::pageKindFor(const Route &route)
{
    switch (route.noTransition) {
    case NoTransition::RouterDefault:
        return PageKind::RouterDefault;
    case NoTransition::Always:
        return buildTransition(true);
    case NoTransition::InDesktopStyle:
        return buildTransition(useDesktopStyle()); // evaluated now, as the page is built
    case NoTransition::Never:
        break;
    }
    return buildTransition(false);
}

XRouter &XRouter::router()
{
    static XRouter *router = new XRouter; // lives until the process ends
    return *router;
}

XRouter *XRouter::create(QQmlEngine *, QJSEngine *)
{
    XRouter *instance = &router();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

XRouter::XRouter()
{
    m_pages.append(makePage(*findRoute(QStringLiteral("splash")), {}));
    // A reply that says sign-in is needed has signed the user out; the sign-in screen opens over
    // the current ones.
    connect(&SessionNotifier::instance(), &SessionNotifier::loginRequired, this, &XRouter::showLoginRequired);
    // The app events open their routes (the phones' web page) through this router.
    EventManager::setRouteOpener([this](const QString &name, const QVariantMap &params) { push(name, params); });
}

XRouter::Page XRouter::makePage(const Route &route, const QVariantMap &params)
{
    Page page;
    page.key = m_nextKey++;
    page.name = route.name;
    page.pageClass = route.pageClass();
    page.params = asStrings(params);
    page.kind = pageKindFor(route);
    return page;
}

bool XRouter::push(const QString &name, const QVariantMap &params, std::function<void(const QVariant &)> onPopped)
{
    const Route *route = findRoute(name);
    if (!route)
        return false;
    Page page = makePage(*route, params);
    page.onPopped = std::move(onPopped);
    m_pages.append(page);
    emit pagePushed(viewPage(page));
    emit stackChanged();
    return true;
}

bool XRouter::push(const QString &name, const QVariantMap &params)
{
    return push(name, params, {});
}

bool XRouter::go(const QString &name, const QVariantMap &params)
{
    const Route *route = findRoute(name);
    if (!route)
        return false;
    // Routes are flat, so the stack rebuilt for "/<name>" holds that one screen.
    m_pages = {makePage(*route, params)};
    emit stackReplaced(viewPages());
    emit stackChanged();
    return true;
}

bool XRouter::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    const Page popped = m_pages.takeLast();
    emit pagePopped(viewPage(popped));
    emit stackChanged();
    MyApp::routeObserver().didPop(popped.key, m_pages.last().key);
    if (popped.onPopped)
        popped.onPopped(result);
    return true;
}

bool XRouter::popRoute(int routeKey, const QVariant &result)
{
    return m_pages.last().key == routeKey && pop(result);
}

void XRouter::showLoginRequired()
{
    push(QStringLiteral("login"));
}

QString XRouter::location() const
{
    return m_pages.last().location();
}

int XRouter::topRouteKey() const
{
    return m_pages.last().key;
}

QVariantMap XRouter::viewPage(const Page &page)
{
    const QVariantMap properties{{QStringLiteral("params"), page.params}, {QStringLiteral("routeKey"), page.key}};
    const bool fades = page.kind == PageKind::Standard;
    const bool slides = page.kind == PageKind::IosPage;
    return {
        {QStringLiteral("key"), page.key},
        {QStringLiteral("name"), page.name},
        {QStringLiteral("source"), pageSource(page.pageClass)},
        {QStringLiteral("properties"), properties},
        {QStringLiteral("kind"), int(page.kind)},
        {QStringLiteral("fades"), fades},
        {QStringLiteral("slides"), slides},
        // A plain page has no visible animation; the others take 300 ms.
        {QStringLiteral("duration"), fades || slides ? 300 : 0},
    };
}

QUrl XRouter::pageSource(const QString &pageClass)
{
    return QUrl(QStringLiteral("qrc:/Norvo/%1.qml").arg(pageClass));
}

QVariantList XRouter::viewPages() const
{
    QVariantList pages;
    for (const Page &page : m_pages)
        pages.append(viewPage(page));
    return pages;
}

void XRouter::resetForTesting()
{
    go(QStringLiteral("splash"));
}
