#include "ServiceStreamFramer.h"

namespace {

// The index just past the JSON object that starts at `start`, or -1 while it is incomplete.
qsizetype objectEnd(const QString &text, qsizetype start)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}' && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

qsizetype firstNonSpace(const QString &text, qsizetype from)
{
    while (from < text.size() && text.at(from).isSpace())
        ++from;
    return from;
}

} // namespace

ServiceStreamFramer::Result ServiceStreamFramer::feed(QByteArrayView bytes)
{
    Result result;
    if (m_failed) {
        result.invalidUtf8 = true;
        return result;
    }
    m_text += m_decoder.decode(bytes);
    if (m_decoder.hasError()) {
        m_failed = true;
        result.invalidUtf8 = true;
        return result;
    }
    takeRecords(result.records);
    return result;
}

bool ServiceStreamFramer::hasPartialRecord() const
{
    return firstNonSpace(m_text, 0) < m_text.size();
}

void ServiceStreamFramer::takeRecords(QList<Record> &records)
{
    for (;;) {
        m_text.remove(0, firstNonSpace(m_text, 0));
        if (m_text.isEmpty())
            return;
        if (m_text.startsWith(contentMarker)) {
            const qsizetype start = firstNonSpace(m_text, contentMarker.size());
            if (start < m_text.size() && m_text.at(start) != u'{') {
                // Not an object: an unreadable content piece, skipped like the service's own
                // clients skip it.
                m_text.remove(0, contentMarker.size());
                if (!skipNoise())
                    return;
                continue;
            }
            const qsizetype end = start < m_text.size() ? objectEnd(m_text, start) : -1;
            if (end < 0)
                return;
            records.append({Record::Kind::content, m_text.mid(start, end - start)});
            m_text.remove(0, end);
        } else if (m_text.at(0) == u'{') {
            const qsizetype end = objectEnd(m_text, 0);
            if (end < 0)
                return;
            records.append({Record::Kind::control, m_text.left(end)});
            m_text.remove(0, end);
        } else if (contentMarker.startsWith(m_text)) {
            return; // the marker itself is split between two reads
        } else if (!skipNoise()) {
            return;
        }
    }
}

bool ServiceStreamFramer::skipNoise()
{
    const qsizetype marker = m_text.indexOf(contentMarker);
    const qsizetype object = m_text.indexOf(u'{');
    qsizetype next = -1;
    if (marker >= 0 && object >= 0)
        next = std::min(marker, object);
    else
        next = std::max(marker, object);
    if (next < 0) {
        // Keep a tail that may be the start of a marker split between reads.
        const qsizetype keep = std::min<qsizetype>(m_text.size(), contentMarker.size() - 1);
        m_text = m_text.right(keep);
        return false;
    }
    m_text.remove(0, next);
    return true;
}
