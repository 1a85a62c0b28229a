#pragma once

#include "EventStream.h"
#include "MethodReply.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class EventSink;

// The in-process messenger between `app` and its host. The host installs handlers for named
// channels (before it starts `app`); the application calls methods and subscribes to event
// channels. Every value is copied when it crosses. Handlers run on the UI thread, one turn of
// the event loop after the call; answers and events sent from other threads come back to the UI
// thread, so the application never sees a foreign thread. Use it from the UI thread only.
class ChannelMessenger : public QObject {
    Q_OBJECT
public:
    using MethodHandler = std::function<void(const QString &method, const QVariant &arguments, const MethodReply &reply)>;
    using ListenHandler = std::function<void(const QVariant &arguments, std::shared_ptr<EventSink> sink)>;
    using CancelHandler = std::function<void(const QVariant &arguments)>;

    explicit ChannelMessenger(QObject *parent = nullptr);
    // The process-wide messenger that `app` and its host share; it lives until the process ends.
    static ChannelMessenger &instance();

    // Host side. An empty handler removes the channel's handler.
    void setMethodCallHandler(const QString &channel, MethodHandler handler);
    void setStreamHandler(const QString &channel, ListenHandler onListen, CancelHandler onCancel);

    // Application side. A call to a channel or method that nobody serves is answered with
    // MethodResult::notImplemented(). `onReply` is dropped when `context` is given and gone.
    // Throws std::invalid_argument when `arguments` holds a type that cannot cross.
    void invokeMethod(const QString &channel, const QString &method, const QVariant &arguments = {},
                      QObject *context = nullptr, MethodReply::Callback onReply = {});
    // Starts listening. The host keeps one subscriber per event channel: a newer subscription
    // replaces an older one, which then receives nothing more.
    EventStream *listen(const QString &channel, const QVariant &arguments = {}, QObject *parent = nullptr);

private:
    friend class EventStream;
    void cancelStream(const QString &channel, const std::shared_ptr<ChannelDetail::EventTarget> &target);

    struct StreamHandlers {
        ListenHandler onListen;
        CancelHandler onCancel;
        std::shared_ptr<ChannelDetail::EventTarget> active;
        QVariant activeArguments;
    };
    QHash<QString, MethodHandler> m_methodHandlers;
    QHash<QString, StreamHandlers> m_streamHandlers;
};
