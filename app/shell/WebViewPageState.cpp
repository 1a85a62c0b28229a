#include "WebViewPageState.h"

#include "NorvoLocalManager.h"
#include "ToastUtil.h"
#include "XRouter.h"
#include "core/Platform.h"

#include <QPointer>
#include <QTimer>

WebViewPageState::WebViewPageState(QObject *parent) : QObject(parent) {}

void WebViewPageState::setParams(const QVariantMap &params)
{
    m_params = params;
    emit changed();
}

void WebViewPageState::open()
{
    m_title = m_params.value(QStringLiteral("title")).toString();
    m_url = m_params.value(QStringLiteral("url")).toString();
    const QString os = Platform::instance().operatingSystem();
    const bool phone = os == QLatin1String("ios") || os == QLatin1String("android");
    if (m_url.isEmpty() || !phone) {
        // Never an empty browser; desktop layouts open addresses in the system browser instead.
        m_showsBrowser = false;
        emit changed();
        ToastUtil::show(NorvoLocalManager::of().webFailedTips());
        close();
        return;
    }
    if (m_title.isEmpty())
        m_title = NorvoLocalManager::of().webTitle();
    m_showsBrowser = true;
    emit changed();
}

void WebViewPageState::close()
{
    // After the current turn: the page may still be entering the view.
    const int routeKey = m_routeKey;
    QTimer::singleShot(0, &XRouter::router(), [routeKey] { XRouter::router().popRoute(routeKey); });
}
