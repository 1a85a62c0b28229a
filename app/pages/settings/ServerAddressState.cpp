#include "ServerAddressState.h"

#include "network/NetUtils.h"
#include "network/OpenAiGet.h"
#include "network/OpenAiServer.h"
#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"

#include <QPointer>

ServerAddressState::ServerAddressState(QObject *parent)
    : QObject(parent)
{
}

QString ServerAddressState::address() const
{
    return OpenAiServer::baseUrl();
}

QString ServerAddressState::defaultAddress() const
{
    return OpenAiServer::defaultBaseUrl();
}

bool ServerAddressState::isDefault() const
{
    return OpenAiServer::isDefault();
}

QString ServerAddressState::inUseText() const
{
    NorvoLocalManager &texts = NorvoLocalManager::of();
    const QString text = texts.serverAddressInUse().arg(address());
    return isDefault() ? text + QLatin1Char(' ') + texts.serverAddressIsDefault() : text;
}

void ServerAddressState::apply(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        useDefault();
        return;
    }
    const OpenAiServer::AddressCheck check = OpenAiServer::checkAddress(text);
    NorvoLocalManager &texts = NorvoLocalManager::of();
    if (!check.isUsable()) {
        refuse(texts.serverAddressNotHttp());
        return;
    }
    if (check.address == defaultAddress()) {
        useDefault();
        return;
    }
    if (!check.needsConfirmation()) {
        probe(check.address);
        return;
    }
    QPointer<ServerAddressState> self(this);
    const QString address = check.address;
    Dialogs::instance().showAlertDialog(texts.serverAddressPlainHttpTitle(), texts.serverAddressPlainHttp().arg(address),
                                        texts.serverAddressPlainHttpConfirm(), texts.cancel(), [self, address] {
                                            if (self)
                                                self->probe(address);
                                        });
}

void ServerAddressState::useDefault()
{
    keep(defaultAddress());
}

void ServerAddressState::probe(const QString &address)
{
    XLoading::show();
    m_checking = true;
    emit statusChanged();
    QPointer<ServerAddressState> self(this);
    // The indicator outlives this page's state: the reply always hides it.
    OpenAiGet::get(NetUtils::joinUrl(address, QStringLiteral("/v1/models")), QString(), &XLoading::instance(),
                   [self, address](const OpenAiGet::Result &result) {
                       XLoading::hide();
                       if (!self)
                           return;
                       self->m_checking = false;
                       if (result.status)
                           self->keep(address); // any HTTP reply: a server is there (it may want a key)
                       else
                           self->refuse(
                               NorvoLocalManager::of().serverAddressUnreachable().arg(address, result.failure));
                   });
}

void ServerAddressState::keep(const QString &address)
{
    OpenAiServer::choose(address);
    m_error.clear();
    emit addressChanged();
    emit statusChanged();
    ToastUtil::show(NorvoLocalManager::of().serverAddressSaved().arg(OpenAiServer::baseUrl()));
}

void ServerAddressState::refuse(const QString &message)
{
    m_error = message;
    emit statusChanged();
}
