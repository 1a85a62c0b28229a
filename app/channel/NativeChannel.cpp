#include "NativeChannel.h"

#include "ChannelMessenger.h"
#include "ChannelValue.h"

#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcNativeChannel, "norvo.channel", QtWarningMsg)

namespace {

QString channelName()
{
    return QString::fromLatin1(NativeChannel::methodChannelName);
}

QString describe(const MethodResult &result)
{
    switch (result.kind) {
    case MethodResult::Kind::success:
        return QStringLiteral("success");
    case MethodResult::Kind::error:
        return result.errorCode + QStringLiteral(": ") + result.errorMessage;
    case MethodResult::Kind::notImplemented:
        return QStringLiteral("not implemented");
    }
    return {};
}

// The event streams handed out and not yet stopped; a cancelled exchange stops them all.
QList<QPointer<EventStream>> &openStreams()
{
    static QList<QPointer<EventStream>> streams;
    return streams;
}

} // namespace

void NativeChannel::getWindowsProxy(QObject *context, std::function<void(const QString &)> onProxy,
                                    std::function<void(const MethodResult &)> onError)
{
    ChannelMessenger::instance().invokeMethod(
        channelName(), QStringLiteral("getProxy"), {}, context,
        [onProxy = std::move(onProxy), onError = std::move(onError)](const MethodResult &result) {
            if (!result.isSuccess()) {
                if (onError)
                    onError(result);
                return;
            }
            const QString proxy = result.value.toString();
            qCDebug(lcNativeChannel).noquote() << "proxy:" << redactedProxy(proxy);
            if (onProxy)
                onProxy(proxy);
        });
}

void NativeChannel::sendRequest(const QString &url, const QString &requestData, bool isGet, const Headers &headers,
                                QObject *context, std::function<void(const Response &)> onResponse)
{
    ChannelValue::OrderedMap orderedHeaders;
    for (const auto &[name, value] : headers)
        orderedHeaders.append({name, value});
    const QVariantMap arguments{
        {QStringLiteral("url"), url},
        {QStringLiteral("requestData"), requestData},
        {QStringLiteral("get"), isGet},
        {QStringLiteral("headers"), QVariant::fromValue(orderedHeaders)},
    };
    ChannelMessenger::instance().invokeMethod(
        channelName(), QStringLiteral("sendRequest"), arguments, context,
        [onResponse = std::move(onResponse)](const MethodResult &result) {
            Response response;
            if (result.isSuccess()) {
                const QVariantMap map = result.value.toMap();
                response.state = map.value(QStringLiteral("state")).toString();
                response.errorCode = map.value(QStringLiteral("errorCode")).toString();
                response.data = map.value(QStringLiteral("data")).toString();
            } else {
                response.state = QStringLiteral("0");
                response.errorCode = result.kind == MethodResult::Kind::error ? result.errorCode
                                                                              : QStringLiteral("notImplemented");
                response.data = describe(result);
            }
            if (onResponse)
                onResponse(response);
        });
}

EventStream *NativeChannel::enableEventReceiver(QObject *parent)
{
    EventStream *stream = ChannelMessenger::instance().listen(QString::fromLatin1(eventChannelName), {}, parent);
    QList<QPointer<EventStream>> &streams = openStreams();
    streams.removeAll(nullptr);
    streams.append(stream);
    return stream;
}

void NativeChannel::sendStreamRequest(const QString &requestData, const QString &apiKey, const QString &url)
{
    QVariantMap arguments{
        {QStringLiteral("requestData"), requestData},
        {QStringLiteral("apiKey"), apiKey},
    };
    if (!url.isEmpty())
        arguments.insert(QStringLiteral("url"), url);
    ChannelMessenger::instance().invokeMethod(channelName(), QStringLiteral("sendStreamRequest"), arguments);
}

void NativeChannel::cancelStreamRequest()
{
    // Events of the stopped exchange may still be on their way: its streams stop listening now.
    const QList<QPointer<EventStream>> streams = std::exchange(openStreams(), {});
    for (const QPointer<EventStream> &stream : streams) {
        if (stream)
            stream->cancel();
    }
    ChannelMessenger::instance().invokeMethod(channelName(), QStringLiteral("cancelStreamRequest"), {}, nullptr,
                                              [](const MethodResult &result) {
                                                  qCDebug(lcNativeChannel).noquote()
                                                      << "cancelStreamRequest:" << describe(result);
                                              });
}

void NativeChannel::launchUrl(const QString &url)
{
    ChannelMessenger::instance().invokeMethod(channelName(), QStringLiteral("launchUrl"),
                                              QVariantMap{{QStringLiteral("url"), url}});
}

void NativeChannel::appleLogin(QObject *context, std::function<void(const AppleLoginResult &)> onResult)
{
    ChannelMessenger::instance().invokeMethod(
        channelName(), QStringLiteral("appleLogin"), {}, context,
        [onResult = std::move(onResult)](const MethodResult &result) {
            AppleLoginResult login{QStringLiteral("0"), {}, {}};
            if (result.isSuccess()) {
                const QVariantMap map = result.value.toMap();
                login.code = map.value(QStringLiteral("code")).toString();
                login.userId = map.value(QStringLiteral("userId")).toString();
                login.email = map.value(QStringLiteral("email")).toString();
            }
            if (onResult)
                onResult(login);
        });
}

QString NativeChannel::redactedProxy(const QString &proxy)
{
    // "user:password@host:port" (in any entry of a per-scheme list) becomes "***@host:port".
    static const QRegularExpression credentials(QStringLiteral("[^;=\\s/@]+@"));
    QString redacted = proxy;
    redacted.replace(credentials, QStringLiteral("***@"));
    return redacted;
}
