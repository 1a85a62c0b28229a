#pragma once

#include "EventStream.h"
#include "MethodResult.h"

#include <QObject>
#include <QString>
#include <QList>
#include <QPair>
#include <QVariantMap>
#include <functional>

// The application's side of the native request channel: the host's system proxy, HTTP requests
// performed by the host, and the body of a streamed request received as events.
// Call from the UI thread; every callback runs later on the UI thread, and is dropped when the
// given context object is gone.
class NativeChannel {
public:
    static constexpr char methodChannelName[] = "com.kelmo.norvo/channel";
    static constexpr char eventChannelName[] = "com.kelmo.norvo/events";

    // The answer of "sendRequest". "state" "1": the transfer completed (with any HTTP status) and
    // `data` is the whole response body; "0": it failed, `errorCode` says why and `data` holds the
    // failure text.
    struct Response {
        QString state;
        QString errorCode;
        QString data;
        bool isCompleted() const { return state == QLatin1String("1"); }
    };

    struct AppleLoginResult {
        QString code; // "1" on success
        QString userId;
        QString email;
    };

    // The host's proxy text ("" when none); also printed to the debug log, without credentials.
    static void getWindowsProxy(QObject *context, std::function<void(const QString &proxy)> onProxy,
                                std::function<void(const MethodResult &failure)> onError = {});

    // The header lines of a request, in sending order.
    using Headers = QList<QPair<QString, QString>>;

    // The host performs the request. With `isGet` the body is not sent. `headers` are sent in
    // their order. A call the host cannot serve is answered with state "0", the channel's error
    // code and its message.
    static void sendRequest(const QString &url, const QString &requestData, bool isGet, const Headers &headers,
                            QObject *context, std::function<void(const Response &)> onResponse);

    // Subscribes to the host's events. Data events carry one piece of a streamed response body
    // each, in arrival order (a QByteArray holding the bytes as received, or a QString); an error
    // event has code "400" and the transfer's failure text. A piece whose text contains
    // "norvo_error:" reports a failed request. The end of the transfer is an end event (`ended`);
    // hosts that send none leave the end to the body's own "[DONE]".
    static EventStream *enableEventReceiver(QObject *parent = nullptr);

    // Starts the host's streamed chat request with the JSON body text and the API key; the body
    // arrives on the event stream. Subscribe first so that no piece is missed. A non-empty `url`
    // (argument "url") replaces the host's own chat-completions address: the user chose another
    // OpenAI-compatible server.
    static void sendStreamRequest(const QString &requestData, const QString &apiKey, const QString &url = {});

    // Stops the running streamed request. Event streams opened with enableEventReceiver() before
    // this call stop listening at once, so nothing more of the stopped exchange reaches them.
    static void cancelStreamRequest();

    // Opens an address with the host (Android hosts only).
    static void launchUrl(const QString &url);

    // Sign in with Apple (iOS and macOS hosts only). Any failure of the call gives code "0".
    static void appleLogin(QObject *context, std::function<void(const AppleLoginResult &)> onResult);

    // The proxy text with any user name and password left out, for printing.
    static QString redactedProxy(const QString &proxy);
};
