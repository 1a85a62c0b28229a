#pragma once

#include "NetUtils.h"
#include "network/ServiceStreamDecoder.h"

// How much of a streamed body the HTTP client holds unread (QNetworkReply::setReadBufferSize):
// each read then hands on at most this much, so a server faster than the app never makes one
// turn of the event loop parse megabytes while the window waits to draw.
constexpr qint64 streamReadPortion = 256 * 1024;

// Hands the events of one streamed exchange to its handlers; after an error nothing more reaches
// them.
class StreamDelivery {
public:
    explicit StreamDelivery(NetUtils::StreamHandlers handlers)
        : m_handlers(std::move(handlers))
    {
    }

    bool isOver() const { return m_over; }

    // True when at least one fragment was handed on: the reply made progress.
    bool deliver(const QList<StreamEvent> &events)
    {
        bool progressed = false;
        for (const StreamEvent &event : events) {
            if (m_over)
                break;
            if (event.kind == StreamEvent::Kind::fragment) {
                progressed = true;
                m_handlers.onFragment(event.fragment);
            } else if (event.kind == StreamEvent::Kind::done) {
                m_handlers.onDone(event.tokens);
            } else {
                fail(event.error);
            }
        }
        return progressed;
    }

    void fail(const std::exception_ptr &error)
    {
        if (m_over)
            return;
        m_over = true;
        m_handlers.onError(error);
    }

    void fail(const QString &transportError)
    {
        fail(std::make_exception_ptr(NetException(transportError, NetErrorType::unknown)));
    }

private:
    NetUtils::StreamHandlers m_handlers;
    bool m_over = false;
};
