#include "ServiceStreamFramer.h"

#include "ParseBuffer.h"
#include "ReplyLimit.h"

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

// The longest text that starts a record: it may be split between reads, so that much of the end
// of an incomplete object is read again with the next read.
constexpr qsizetype longestRecordStart = 10;

ObjectScan scanObject(const QString &text, qsizetype start, ServiceStreamFramer::ScanState &state)
{
    if (state.start != start)
        state = {start, start, 0, false, false};
    ServiceStreamFramer::ScanState resume = state;
    const qsizetype settled = std::max(state.next, text.size() - longestRecordStart);
    int depth = state.depth;
    bool inString = state.inString;
    bool escaped = state.escaped;
    for (qsizetype i = state.next; i < text.size(); ++i) {
        if (i == settled)
            resume = {start, i, depth, inString, escaped};
        const QChar c = text.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
        } else if (i > start && isRecordStart(text, i)) {
            state.start = -1;
            return {ObjectScan::Kind::cutShort, i};
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}' && --depth == 0) {
            state.start = -1;
            return {ObjectScan::Kind::complete, i + 1};
        }
    }
    state = resume;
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
    result.partTooLarge = m_text.size() > ReplyLimit::maxBytes;
    return result;
}

bool ServiceStreamFramer::hasPartialRecord() const
{
    return firstNonSpace(m_text, 0) < m_text.size();
}

void ServiceStreamFramer::takeRecords(QList<Record> &records)
{
    // Everything before `pos` has been handed on or skipped; it leaves the text once, at the end,
    // so that a read holding many records does not move the rest of the text once per record.
    qsizetype pos = 0;
    for (;;) {
        pos = firstNonSpace(m_text, pos);
        if (pos >= m_text.size())
            break;
        const QStringView rest = QStringView(m_text).sliced(pos);
        if (rest.startsWith(contentMarker)) {
            const qsizetype start = firstNonSpace(m_text, pos + contentMarker.size());
            if (start >= m_text.size())
                break;
            if (m_text.at(start) != u'{') {
                // Not an object (a list, a text): an unreadable content piece, skipped up to the
                // next record. Whatever it holds, braces included, is not read as a record.
                const qsizetype next = nextRecordStart(m_text, start);
                if (next < 0)
                    break;
                pos = next;
                continue;
            }
            const ObjectScan scan = scanObject(m_text, start, m_scan);
            if (scan.kind == ObjectScan::Kind::incomplete)
                break;
            if (scan.kind == ObjectScan::Kind::complete)
                records.append({Record::Kind::content, m_text.mid(start, scan.end - start)});
            // An object cut short by the next record was never closed: skipped.
            pos = scan.end;
        } else if (m_text.at(pos) == u'{') {
            const ObjectScan scan = scanObject(m_text, pos, m_scan);
            if (scan.kind == ObjectScan::Kind::incomplete)
                break;
            if (scan.kind == ObjectScan::Kind::complete)
                records.append({Record::Kind::control, m_text.mid(pos, scan.end - pos)});
            pos = scan.end;
        } else if (contentMarker.startsWith(rest)) {
            break; // the marker itself is split between two reads
        } else if (!skipNoise(pos)) {
            break;
        }
    }
    m_text.remove(0, pos);
    giveBackUnusedRoom(m_text);
    if (m_scan.start >= 0) {
        m_scan.start -= pos;
        m_scan.next -= pos;
    }
}

bool ServiceStreamFramer::skipNoise(qsizetype &pos)
{
    const qsizetype marker = m_text.indexOf(contentMarker, pos);
    const qsizetype object = m_text.indexOf(u'{', pos);
    qsizetype next = -1;
    if (marker >= 0 && object >= 0)
        next = std::min(marker, object);
    else
        next = std::max(marker, object);
    if (next < 0) {
        // Keep a tail that may be the start of a marker split between reads.
        pos = std::max(pos, m_text.size() - (contentMarker.size() - 1));
        return false;
    }
    pos = next;
    return true;
}
