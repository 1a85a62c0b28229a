/*
 * Turns the framer's records into chat events: content records yield text fragments, and control
 * records yield the end with its token count or an error. Once the decoder has failed, later reads
 * give nothing, and finish reports a reply that never ended. The caller therefore gets at most one
 * of the decoder's own size, UTF-8 or early-end errors.
 */
#include "ServiceStreamDecoder.h"

#include "NorvoStreamMessage.h"
#include "ReplyLimit.h"
#include "network/NetException.h"

namespace {

std::optional<nlohmann::json> parseJson(const QString &text)
{
    // With allow_exceptions false, malformed JSON yields a discarded value instead of throwing;
    // the text is passed in as UTF-8.
    nlohmann::json json = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

} // namespace

QList<StreamEvent> ServiceStreamDecoder::feed(QByteArrayView bytes)
{
    QList<StreamEvent> events;
    if (m_failed)
        return events;
    // Records completed in this read are handled before the size check, so text that arrived whole
    // is delivered even when the same read trips the limit.
    const ServiceStreamFramer::Result framed = m_framer.feed(bytes);
    for (const ServiceStreamFramer::Record &record : framed.records) {
        if (record.kind == ServiceStreamFramer::Record::Kind::content)
            handleContent(record.json, events);
        else
            handleControl(record.json, events);
    }
    // Once the service has ended the reply, an oversized leftover is not reported.
    if (!m_ended && framed.partTooLarge) {
        m_failed = true;
        events.append(StreamEvent::makeError(std::make_exception_ptr(ReplyTooLargeError())));
    } else if (framed.invalidUtf8) {
        m_failed = true;
        events.append(StreamEvent::makeError(
            std::make_exception_ptr(StreamDecodeError("The streamed reply is not valid UTF-8"))));
    }
    return events;
}

QList<StreamEvent> ServiceStreamDecoder::finish()
{
    if (m_ended || m_failed)
        return {};
    // Marks the decoder failed so that a second finish, or a late feed, adds nothing.
    m_failed = true;
    return {StreamEvent::makeError(
        std::make_exception_ptr(StreamDecodeError("The reply ended before the service finished it")))};
}

void ServiceStreamDecoder::handleContent(const QString &json, QList<StreamEvent> &events) const
{
    const std::optional<nlohmann::json> parsed = parseJson(json);
    if (!parsed)
        return; // an unreadable content piece is skipped
    try {
        const std::optional<QString> fragment = NorvoStreamMessage::fromJson(*parsed).fragment();
        // Empty fragments are dropped, so every fragment event carries text.
        if (fragment && !fragment->isEmpty())
            events.append(StreamEvent::makeFragment(*fragment));
    } catch (const std::exception &) {
        // A record without choices or delta carries no text: skipped.
    }
}

void ServiceStreamDecoder::handleControl(const QString &json, QList<StreamEvent> &events)
{
    const std::optional<nlohmann::json> parsed = parseJson(json);
    if (!parsed)
        return; // a control record that is not JSON is ignored
    NorvoStreamMessageWarp warp;
    try {
        warp = NorvoStreamMessageWarp::fromJson(*parsed);
    } catch (const std::exception &) {
        return; // nor is one with members of the wrong type
    }
    // An end record with a token count finishes the reply. A record with neither norvo_e tokens
    // nor norvo_d is an unknown error, and norvo_d with a non-empty message is an internal error
    // carrying that message. norvo_d without a message changes nothing. Both error cases set
    // m_ended, so finish adds no second error.
    if (warp.norvoE && warp.norvoE->tokens) {
        m_ended = true;
        events.append(StreamEvent::makeDone(*warp.norvoE->tokens));
    } else if (!warp.norvoD) {
        m_ended = true;
        events.append(StreamEvent::makeError(std::make_exception_ptr(NetException(std::nullopt, NetErrorType::unknown))));
    } else if (warp.norvoD->msg && !warp.norvoD->msg->isEmpty()) {
        m_ended = true;
        events.append(StreamEvent::makeError(
            std::make_exception_ptr(NetException(*warp.norvoD->msg, NetErrorType::internalError))));
    }
}
