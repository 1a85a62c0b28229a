#include "ServiceStreamFramer.h"

namespace {

const QString controlStarts[] = {QStringLiteral("{\"norvo_e\""), QStringLiteral("{\"norvo_d\"")};

// Where the next record starts, seen from inside a piece: the content marker, or a control
// record's opening ("{\"norvo_e\"", "{\"norvo_d\"").
bool isRecordStart(const QString &text, qsizetype at)
{
    if (QStringView(text).sliced(at).startsWith(ServiceStreamFramer::contentMarker))
        return true;
    for (const QString &start : controlStarts) {
        if (QStringView(text).sliced(at).startsWith(start))
            return true;
    }
    return false;
}

// The JSON object that starts at `start`: complete (end just past it), incomplete (more text is
// needed), or cut short by the start of the next record before it closed (end is that start).
struct ObjectScan {
    enum class Kind { complete, incomplete, cutShort };
    Kind kind;
    qsizetype end = -1;
};

ObjectScan scanObject(const QString &text, qsizetype start)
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
        } else if (i > start && isRecordStart(text, i)) {
            return {ObjectScan::Kind::cutShort, i};
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}' && --depth == 0) {
            return {ObjectScan::Kind::complete, i + 1};
        }
    }
    return {ObjectScan::Kind::incomplete, -1};
}

// The start of the next record after `from`, or -1 when none has arrived yet.
qsizetype nextRecordStart(const QString &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (isRecordStart(text, i))
            return i;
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
            if (start >= m_text.size())
                return;
            if (m_text.at(start) != u'{') {
                // Not an object (a list, a text): an unreadable content piece, skipped up to the
                // next record. Whatever it holds, braces included, is not read as a record.
                const qsizetype next = nextRecordStart(m_text, start);
                if (next < 0)
                    return;
                m_text.remove(0, next);
                continue;
            }
            const ObjectScan scan = scanObject(m_text, start);
            if (scan.kind == ObjectScan::Kind::incomplete)
                return;
            if (scan.kind == ObjectScan::Kind::complete)
                records.append({Record::Kind::content, m_text.mid(start, scan.end - start)});
            // An object cut short by the next record was never closed: skipped.
            m_text.remove(0, scan.end);
        } else if (m_text.at(0) == u'{') {
            const ObjectScan scan = scanObject(m_text, 0);
            if (scan.kind == ObjectScan::Kind::incomplete)
                return;
            if (scan.kind == ObjectScan::Kind::complete)
                records.append({Record::Kind::control, m_text.left(scan.end)});
            m_text.remove(0, scan.end);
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
