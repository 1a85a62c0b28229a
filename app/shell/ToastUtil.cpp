#include "ToastUtil.h"

#include <QJSEngine>

ToastUtil &ToastUtil::instance()
{
    static ToastUtil *toast = new ToastUtil; // lives until the process ends
    return *toast;
}

ToastUtil *ToastUtil::create(QQmlEngine *, QJSEngine *)
{
    ToastUtil *toast = &instance();
    QJSEngine::setObjectOwnership(toast, QJSEngine::CppOwnership);
    return toast;
}

ToastUtil::ToastUtil()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(showDuration);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_shown = false; // the text stays while the view fades out
        emit changed();
    });
}

void ToastUtil::show(const QString &text)
{
    if (text.isEmpty())
        return;
    ToastUtil &toast = instance();
    toast.m_text = text;
    toast.m_shown = true;
    toast.m_timer.start();
    emit toast.changed();
}
