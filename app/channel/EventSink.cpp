#include "EventSink.h"

#include "ChannelValue.h"
#include "EventStream.h"

#include <QCoreApplication>

namespace {

enum class EventKind { data, error, end };

void post(const std::shared_ptr<ChannelDetail::EventTarget> &target, EventKind kind, QVariant value, QString code,
          QString message)
{
    if (!target->open.load())
        return;
    QObject *uiThreadObject = QCoreApplication::instance();
    if (!uiThreadObject)
        return;
    QMetaObject::invokeMethod(
        uiThreadObject,
        [target, kind, value = std::move(value), code = std::move(code), message = std::move(message)] {
            // Checked again here: the subscriber may have stopped while the event was queued.
            if (!target->open.load() || !target->stream)
                return;
            EventStream *stream = target->stream;
            switch (kind) {
            case EventKind::data:
                emit stream->dataReceived(value);
                break;
            case EventKind::error:
                emit stream->errorReceived(code, message, value);
                break;
            case EventKind::end:
                target->open = false;
                emit stream->ended();
                break;
            }
        },
        Qt::QueuedConnection);
}

} // namespace

EventSink::EventSink(std::shared_ptr<ChannelDetail::EventTarget> target)
    : m_target(std::move(target))
{
}

void EventSink::success(const QVariant &event) const
{
    post(m_target, EventKind::data, ChannelValue::copy(event), {}, {});
}

void EventSink::error(const QString &code, const QString &message, const QVariant &details) const
{
    post(m_target, EventKind::error, ChannelValue::copy(details), QString(code.constData(), code.size()),
         QString(message.constData(), message.size()));
}

void EventSink::endOfStream() const
{
    post(m_target, EventKind::end, {}, {}, {});
}

bool EventSink::isOpen() const
{
    return m_target->open.load();
}
