#include "EventStream.h"

#include "ChannelMessenger.h"
#include "EventSink.h"

EventStream::EventStream(ChannelMessenger *messenger, const QString &channel, QObject *parent)
    : QObject(parent)
    , m_messenger(messenger)
    , m_channel(channel)
    , m_target(std::make_shared<ChannelDetail::EventTarget>())
{
    m_target->stream = this;
}

EventStream::~EventStream()
{
    cancel();
}

void EventStream::cancel()
{
    if (!m_target->open.exchange(false))
        return;
    if (m_messenger)
        m_messenger->cancelStream(m_channel, m_target);
}

bool EventStream::isListening() const
{
    return m_target->open.load();
}
