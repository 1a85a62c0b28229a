#include "EventManager.h"

#include "AppEvents.h"
#include "EventBus.h"
#include "shell/UrlLauncher.h"
#include "shell/XRouter.h"
#include "startup/Platform.h"

#include <QTimer>
#include <QUrl>

EventManager &EventManager::_getInstance()
{
    static EventManager *manager = new EventManager; // lives until the process ends
    return *manager;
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
        XRouter::router().push(QStringLiteral("web"), {{QStringLiteral("url"), url}, {QStringLiteral("title"), title}});
        return;
    }
    UrlLauncher::open(QUrl(url));
}
