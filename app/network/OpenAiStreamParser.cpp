#include "OpenAiStreamParser.h"

#include "NorvoStreamMessage.h"
#include "ParseBuffer.h"
#include "ReplyLimit.h"
#include "network/NetException.h"

namespace {

std::exception_ptr streamError(const QString &message)
{
    return std::make_exception_ptr(NetException(message, NetErrorType::unknown));
}

} // namespace

QList<StreamEvent> OpenAiStreamParser::feed(QByteArrayView bytes)
{
    QList<StreamEvent> events;
    if (m_ended)
        return events;
    m_pending += bytes;
    // Only bytes not searched before are searched, so a long line costs its length once, not once
    // per read.
    const QByteArray marker = errorMarker.toLatin1();
    qsizetype lineStart = 0;
    for (qsizetype newline = m_pending.indexOf('\n', m_searched); newline >= 0 && !m_ended;
         newline = m_pending.indexOf('\n', lineStart)) {
        handleLine(QByteArrayView(m_pending).sliced(lineStart, newline - lineStart), events);
        lineStart = newline + 1;
    }
    const qsizetype markerFrom = lineStart > 0 ? 0 : std::max<qsizetype>(0, m_searched - marker.size() + 1);
    m_pending.remove(0, lineStart);
    giveBackUnusedRoom(m_pending);
    // Our hosts send their failure marker as a piece of its own, without a line end.
    if (!m_ended && m_pending.indexOf(marker, markerFrom) >= 0)
        handleLine(std::exchange(m_pending, QByteArray()), events);
    if (!m_ended && m_pending.size() > ReplyLimit::maxBytes) {
        // A line longer than a whole reply may be is not waited for.
        m_ended = true;
        m_pending.clear();
        events.append(StreamEvent::makeError(std::make_exception_ptr(ReplyTooLargeError())));
    }
    m_searched = m_pending.size();
    return events;
}

QList<StreamEvent> OpenAiStreamParser::finish()
{
    QList<StreamEvent> events;
    if (!m_ended && !m_pending.isEmpty())
        handleLine(std::exchange(m_pending, QByteArray()), events);
    if (!m_ended) {
        m_ended = true;
        events.append(StreamEvent::makeError(streamError(QStringLiteral("The reply ended before it was complete"))));
    }
    return events;
}

void OpenAiStreamParser::handleLine(QByteArrayView bytes, QList<StreamEvent> &events)
{
    // A line that is not UTF-8 is dropped; the reply goes on with the next one.
    if (!bytes.isValidUtf8())
        return;
    QString line = QString::fromUtf8(bytes);
    if (line.endsWith(u'\r'))
        line.chop(1);
    const qsizetype marker = line.indexOf(errorMarker);
    if (marker >= 0) {
        m_ended = true;
        const QString message = line.mid(marker + errorMarker.size()).trimmed();
        events.append(StreamEvent::makeError(streamError(message)));
        return;
    }
    if (!line.startsWith(QLatin1String("data:")))
        return;
    const QString data = line.mid(5).trimmed();
    if (data == QLatin1String("[DONE]")) {
        m_ended = true;
        events.append(StreamEvent::makeDone(0));
        return;
    }
    const nlohmann::json json = nlohmann::json::parse(data.toStdString(), nullptr, false);
    if (json.is_discarded())
        return; // an unreadable record is skipped
    try {
        const std::optional<QString> fragment = NorvoStreamMessage::fromJson(json).fragment();
        if (fragment && !fragment->isEmpty())
            events.append(StreamEvent::makeFragment(*fragment));
    } catch (const std::exception &) {
        // A record without choices or delta carries no text: skipped.
    }
}
