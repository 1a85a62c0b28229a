#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>

class EventStream;

namespace ChannelDetail {

// What a sink and its stream share: whether the stream still listens, and the stream itself
// (read on the UI thread only).
struct EventTarget {
    std::atomic<bool> open{true};
    QPointer<EventStream> stream;
};

} // namespace ChannelDetail

// The host's end of one event subscription. Thread-safe: any thread may send through it; each
// event is copied and reaches the subscriber on the UI thread, in the order it was sent. Events
// sent after the subscriber stopped listening are dropped.
class EventSink {
public:
    explicit EventSink(std::shared_ptr<ChannelDetail::EventTarget> target);

    void success(const QVariant &event) const;
    void error(const QString &code, const QString &message, const QVariant &details = {}) const;
    void endOfStream() const;
    // False once the subscriber has stopped listening (or was replaced by a newer one).
    bool isOpen() const;

private:
    std::shared_ptr<ChannelDetail::EventTarget> m_target;
};
