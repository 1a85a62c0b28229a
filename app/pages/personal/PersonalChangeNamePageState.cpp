/*
 * Backs the account screen. userName is read from the stored user information and refreshed
 * whenever LoginManager reports a change. changeNick sends the typed name, and on code "1" it
 * writes the name into the stored information and closes the editor. deleteAccount asks for
 * confirmation, and logOff then deletes the account on the service, clears the local session and
 * pops this route.
 */
#include "PersonalChangeNamePageState.h"

#include "core/LoginManager.h"
#include "core/Platform.h"
#include "network/Api.h"
#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QPointer>
#include <QTimer>

PersonalChangeNamePageState::PersonalChangeNamePageState(QObject *parent)
    : QObject(parent), m_desktopStyle(useDesktopStyle())
{
    // Relays the login manager's change so that QML re-reads userName.
    connect(&LoginManager::instance(), &LoginManager::userInfoChanged, this, &PersonalChangeNamePageState::userChanged);
}

QString PersonalChangeNamePageState::userName() const
{
    const auto &info = LoginManager::instance().userInfo();
    // Without stored user information the name is empty.
    return info ? info->userName : QString();
}

void PersonalChangeNamePageState::setClearButtonShown(bool shown)
{
    if (shown == m_clearButtonShown)
        return;
    m_clearButtonShown = shown;
    emit clearButtonShownChanged();
}

void PersonalChangeNamePageState::openEditor()
{
    // The editor opens empty, so the clear button starts hidden.
    setClearButtonShown(false);
    emit editorRequested();
}

void PersonalChangeNamePageState::changeNick(const QString &name)
{
    emit focusCleared();
    // Only the empty string is rejected; a name of spaces alone is sent.
    if (name.isEmpty()) {
        ToastUtil::show(NorvoLocalManager::of().loginKeyNullTips());
        return;
    }
    XLoading::show();
    QPointer<PersonalChangeNamePageState> self(this);
    // The name is captured by value so that the exact text sent is the one saved locally on
    // success.
    Api::modifyUserName(name, [self, name](std::optional<BaseModel> reply) {
        XLoading::hide();
        if (!reply) {
            ToastUtil::show(NorvoLocalManager::of().accountChargeNameErrTips());
            return;
        }
        if (!reply->respMsg.isEmpty())
            ToastUtil::show(reply->respMsg);
        // On any code other than "1", nothing is saved and the editor stays open.
        if (reply->respCode != QLatin1String("1"))
            return;
        // Shown at once, before the next reload from the service.
        if (const auto &held = LoginManager::instance().userInfo()) {
            // The held information is copied, changed and saved back. With no information held,
            // nothing is saved, but the editor still closes.
            UserInfoModel info = *held;
            info.userName = name;
            LoginManager::instance().saveUser(info);
        }
        if (self)
            emit self->editorCloseRequested();
    });
}

void PersonalChangeNamePageState::deleteAccount()
{
    const NorvoLocalManager &texts = NorvoLocalManager::of();
    QPointer<PersonalChangeNamePageState> self(this);
    Dialogs::instance().showAlertDialog(QString(), texts.personalCancellationTitle(),
                                        texts.personalCancellationConfirm(), texts.personalCancellationCancel(),
                                        [self] {
                                            if (self)
                                                self->logOff();
                                        });
}

void PersonalChangeNamePageState::logOff()
{
    XLoading::show();
    QPointer<PersonalChangeNamePageState> self(this);
    Api::deleteAccount([self](std::optional<BaseModel> reply) {
        XLoading::hide();
        if (!reply) {
            // Nothing local is cleared: the user stays signed in with all local data.
            ToastUtil::show(NorvoLocalManager::of().accountDeleteErrTips());
            return;
        }
        if (!reply->respMsg.isEmpty())
            ToastUtil::show(reply->respMsg);
        if (reply->respCode != QLatin1String("1"))
            return;
        // The local half of sign-out, without telling the service /logOut.
        LoginManager::instance().clearSession([self] {
            if (self)
                self->close();
        });
    });
}

void PersonalChangeNamePageState::close()
{
    // The key is copied because the zero-delay timer runs in the router's context and may outlive
    // this page.
    const int routeKey = m_routeKey;
    QTimer::singleShot(0, &XRouter::router(), [routeKey] { XRouter::router().popRoute(routeKey); });
}
