#include "EventManager.h"

#include "AppEvents.h"
#include "EventBus.h"
#include "core/Platform.h"
#include "core/UrlLauncher.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>

namespace {
Q_LOGGING_CATEGORY(norvoEvent, "norvo.event", QtCriticalMsg)
} // namespace

EventManager &EventManager::_getInstance()
{
    static EventManager *manager = new EventManager; // lives until the process ends
    return *manager;
}

void EventManager::setRouteOpener(RouteOpener opener)
{
    _getInstance().m_openRoute = std::move(opener);
}

void EventManager::goCheckPromptCom()
{
    EventBusUtil::getInstance().post(TabBarCheckEvent(1));
    QTimer::singleShot(500, &_getInstance(), [] { EventBusUtil::getInstance().post(PromptsCheckEvent(1)); });
}

void EventManager::goWebView(const QString &url, const QString &title)
{
    const QString os = Platform::instance().operatingSystem();
    if (os == QLatin1String("ios") || os == QLatin1String("android")) {
        const RouteOpener &openRoute = _getInstance().m_openRoute;
        if (!openRoute) {
            qCWarning(norvoEvent) << "no router yet to open the web page";
            return;
        }
        openRoute(QStringLiteral("web"), {{QStringLiteral("url"), url}, {QStringLiteral("title"), title}});
        return;
    }
    UrlLauncher::open(QUrl(url));
}
