#pragma once

#include "NetUtils.h"
#include "network/ServiceStreamDecoder.h"

#include <algorithm>

// How much of a streamed body the HTTP client is asked to hold unread (QNetworkReply::setReadBufferSize):
// a server faster than the app then waits, rather than the app buffering megabytes. The body is taken
// from it a BodyPortions::perTurn at a time (the client can hold more than asked after a long turn).
constexpr qint64 streamReadPortion = 256 * 1024;
// How much of bytes handed over whole the parser takes at a time: handed on whole, the parser's
// buffer, the records it cuts and the events they give held each a copy of all of it at once.
constexpr qint64 streamParsePortion = 64 * 1024;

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

    // The same for bytes handed over whole (the host channel's), parsed a portion at a time.
    template <typename Parser>
    bool deliverInPortions(QByteArrayView bytes, Parser &parser)
    {
        bool progressed = false;
        for (qsizetype at = 0; !m_over && at < bytes.size(); at += streamParsePortion)
            progressed = deliver(parser.feed(bytes.sliced(at, std::min<qsizetype>(streamParsePortion, bytes.size() - at))))
                || progressed;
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
