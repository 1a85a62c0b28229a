#include "XLoading.h"

#include "core/Platform.h"

#include <QJSEngine>
#include <QTimer>

XLoading &XLoading::instance()
{
    static XLoading *loading = new XLoading; // lives until the process ends
    return *loading;
}

XLoading *XLoading::create(QQmlEngine *, QJSEngine *)
{
    XLoading *loading = &instance();
    QJSEngine::setObjectOwnership(loading, QJSEngine::CppOwnership);
    return loading;
}

void XLoading::show()
{
    XLoading &loading = instance();
    if (loading.m_shown)
        return;
    loading.m_shown = true;
    emit loading.shownChanged();
    if (!loading.m_needed)
        QTimer::singleShot(0, &loading, &XLoading::markNeededIfStillShown);
}

void XLoading::markNeededIfStillShown()
{
    if (!m_shown || m_needed)
        return;
    m_needed = true;
    emit neededChanged();
}

void XLoading::hide()
{
    XLoading &loading = instance();
    if (!loading.m_shown)
        return;
    loading.m_shown = false;
    emit loading.shownChanged();
}

bool XLoading::handleBack()
{
    if (!m_shown || Platform::instance().operatingSystem() != QLatin1String("android"))
        return false;
    hide();
    return true;
}
