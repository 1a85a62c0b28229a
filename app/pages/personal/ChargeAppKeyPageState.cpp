/*
 * Backs the add-own-key screen: start shows the sheet after two short delays, and submit rejects
 * empty text and otherwise runs the usage check on the typed key. Only when that check succeeds
 * does addSelfAppKey ask the service to add the key, and a reply with code "1" asks the view to
 * close the sheet. sheetClosed then pops this screen's route, at most once.
 */
#include "ChargeAppKeyPageState.h"

#include "core/Platform.h"
#include "network/Api.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QDate>
#include <QPointer>
#include <QTimer>

// The style is read once here, which is why the property is CONSTANT.
ChargeAppKeyPageState::ChargeAppKeyPageState(QObject *parent) : QObject(parent), m_desktopStyle(useDesktopStyle()) {}

void ChargeAppKeyPageState::setParams(const QVariantMap &params)
{
    m_params = params;
    emit paramsChanged();
}

void ChargeAppKeyPageState::setClearButtonShown(bool shown)
{
    if (shown == m_clearButtonShown)
        return;
    m_clearButtonShown = shown;
    emit clearButtonShownChanged();
}

void ChargeAppKeyPageState::start()
{
    // Both timers use this object as their context, so neither fires after the page is destroyed.
    QTimer::singleShot(300, this, &ChargeAppKeyPageState::showBottom);
}

void ChargeAppKeyPageState::showBottom()
{
    QTimer::singleShot(100, this, &ChargeAppKeyPageState::sheetRequested);
}

QString ChargeAppKeyPageState::usageDate()
{
    // Month and day are zero-padded to two digits, so the text is always 10 characters long.
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

void ChargeAppKeyPageState::submit(const QString &key)
{
    // Focus is cleared before the empty check, so it also happens when the text is rejected.
    emit focusCleared();
    // Only the empty string is rejected here; text of spaces alone goes on to the usage check.
    if (key.isEmpty()) {
        ToastUtil::show(NorvoLocalManager::of().addAppKeyAddNullErr());
        return;
    }
    checkAppKey(key);
}

void ChargeAppKeyPageState::checkAppKey(const QString &key)
{
    XLoading::show();
    // The callbacks may run after this page is gone, so they test the guarded pointer before any
    // member call; hiding the loading overlay does not need it.
    QPointer<ChargeAppKeyPageState> self(this);
    Api::getLeftToken(
        usageDate(),
        [self, key](const QString &) {
            XLoading::hide();
            if (self)
                self->addSelfAppKey(key);
        },
        [](const QString &, const QString &message) {
            XLoading::hide();
            ToastUtil::show(message.isEmpty() ? NorvoLocalManager::of().addAppKeyAddErr() : message);
        },
        key);
}

void ChargeAppKeyPageState::addSelfAppKey(const QString &key)
{
    XLoading::show();
    QPointer<ChargeAppKeyPageState> self(this);
    // Code "1" is passed to add the key; PersonalPageState passes "0" through the same call to
    // delete the bound key.
    Api::addOrDeleteAppKey(key, QStringLiteral("1"), [self](std::optional<BaseModel> reply) {
        XLoading::hide();
        if (!reply) {
            // The request failed or its reply could not be read: say so, and keep the sheet's
            // text so that the user can try again.
            ToastUtil::show(NorvoLocalManager::of().addAppKeyAddErr());
            return;
        }
        // The service's message is shown for any code, success included.
        if (!reply->respMsg.isEmpty())
            ToastUtil::show(reply->respMsg);
        // On any other code the sheet stays open with the typed text.
        if (reply->respCode == QLatin1String("1") && self)
            emit self->sheetCloseRequested();
    });
}

void ChargeAppKeyPageState::sheetClosed()
{
    // The sheet can report closing more than once; this flag makes sure the route is popped only
    // once.
    if (m_closed)
        return;
    m_closed = true;
    // After the current turn: the sheet may still be closing.
    const int routeKey = m_routeKey;
    QTimer::singleShot(0, &XRouter::router(), [routeKey] { XRouter::router().popRoute(routeKey); });
}
