#pragma once

#include "ServiceStreamFramer.h"

#include <QList>
#include <QString>
#include <exception>

// One thing the streamed chat reply tells the controller.
struct StreamEvent {
    enum class Kind { fragment, done, error };
    Kind kind;
    QString fragment;            // fragment: the text, never empty
    qint64 tokens = 0;           // done: the tokens the reply used
    std::exception_ptr error;    // error: a NetException or a StreamDecodeError

    static StreamEvent makeFragment(const QString &text) { return {Kind::fragment, text, 0, {}}; }
    static StreamEvent makeDone(qint64 tokens) { return {Kind::done, {}, tokens, {}}; }
    static StreamEvent makeError(std::exception_ptr error) { return {Kind::error, {}, 0, std::move(error)}; }
};

// The body of the reply could not be read as the service's records.
class StreamDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns the bytes of one streamed chat reply into fragments, the end with its token count, or
// errors. Content records that cannot be read are skipped; control records that are not JSON
// objects are ignored.
class ServiceStreamDecoder {
public:
    QList<StreamEvent> feed(QByteArrayView bytes);
    // The reply body ended. A reply that never sent its end record is an error, so the screen
    // does not wait for it forever.
    QList<StreamEvent> finish();

private:
    void handleContent(const QString &json, QList<StreamEvent> &events) const;
    void handleControl(const QString &json, QList<StreamEvent> &events);

    ServiceStreamFramer m_framer;
    bool m_ended = false; // the service ended the reply, with its end record or an error
    bool m_failed = false;
};
