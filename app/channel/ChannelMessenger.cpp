#include "ChannelMessenger.h"

#include "ChannelValue.h"
#include "EventSink.h"

#include <exception>
#include <utility>

ChannelMessenger::ChannelMessenger(QObject *parent)
    : QObject(parent)
{
}

ChannelMessenger &ChannelMessenger::instance()
{
    static ChannelMessenger *messenger = new ChannelMessenger; // lives until the process ends
    return *messenger;
}

void ChannelMessenger::setMethodCallHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_methodHandlers.insert(channel, std::move(handler));
    else
        m_methodHandlers.remove(channel);
}

void ChannelMessenger::setStreamHandler(const QString &channel, ListenHandler onListen, CancelHandler onCancel)
{
    if (!onListen) {
        if (auto it = m_streamHandlers.find(channel); it != m_streamHandlers.end() && it->active)
            it->active->open = false;
        m_streamHandlers.remove(channel);
        return;
    }
    StreamHandlers &handlers = m_streamHandlers[channel];
    handlers.onListen = std::move(onListen);
    handlers.onCancel = std::move(onCancel);
}

void ChannelMessenger::invokeMethod(const QString &channel, const QString &method, const QVariant &arguments,
                                    QObject *context, MethodReply::Callback onReply)
{
    MethodReply reply(context, std::move(onReply));
    QVariant ownArguments = ChannelValue::copy(arguments);
    QMetaObject::invokeMethod(
        this,
        [this, channel, method, ownArguments = std::move(ownArguments), reply] {
            const auto it = m_methodHandlers.constFind(channel);
            if (it == m_methodHandlers.cend()) {
                reply.notImplemented();
                return;
            }
            const MethodHandler handler = it.value(); // a copy: the handler may replace itself
            try {
                handler(method, ownArguments, reply);
            } catch (const std::exception &failure) {
                if (!reply.isAnswered())
                    reply.error(QStringLiteral("error"), QString::fromUtf8(failure.what()));
            }
        },
        Qt::QueuedConnection);
}

EventStream *ChannelMessenger::listen(const QString &channel, const QVariant &arguments, QObject *parent)
{
    auto *stream = new EventStream(this, channel, parent);
    std::shared_ptr<ChannelDetail::EventTarget> target = stream->m_target;
    QVariant ownArguments = ChannelValue::copy(arguments);
    QMetaObject::invokeMethod(
        this,
        [this, channel, target, ownArguments = std::move(ownArguments)] {
            if (!target->open)
                return; // cancelled before the host heard of it
            const auto it = m_streamHandlers.find(channel);
            if (it == m_streamHandlers.end()) {
                EventSink(target).error(QStringLiteral("notImplemented"),
                                        QStringLiteral("No host serves the event channel ") + channel);
                return;
            }
            if (it->active && it->active != target)
                it->active->open = false; // the host keeps one subscriber: the older one is replaced
            it->active = target;
            it->activeArguments = ownArguments;
            const ListenHandler onListen = it->onListen;
            onListen(ownArguments, std::make_shared<EventSink>(target));
        },
        Qt::QueuedConnection);
    return stream;
}

void ChannelMessenger::cancelStream(const QString &channel, const std::shared_ptr<ChannelDetail::EventTarget> &target)
{
    QMetaObject::invokeMethod(
        this,
        [this, channel, target] {
            const auto it = m_streamHandlers.find(channel);
            if (it == m_streamHandlers.end() || it->active != target)
                return; // never started, or already replaced by a newer subscriber
            it->active.reset();
            const QVariant arguments = std::exchange(it->activeArguments, QVariant());
            if (it->onCancel) {
                const CancelHandler onCancel = it->onCancel;
                onCancel(arguments);
            }
        },
        Qt::QueuedConnection);
}
