#include "DateTimeText.h"

#include <QHash>
#include <QTimeZone>
#include <cstdlib>

namespace {

struct Parsed {
    QDate date;
    QTime time;
    enum class Zone { none, utc, offset } zone = Zone::none;
    int offsetSeconds = 0;
};

class Cursor {
public:
    explicit Cursor(const QString &text)
        : m_text(text)
    {
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar();
    }
    bool take(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    // Exactly `count` ASCII digits.
    bool digits(int count, int &value)
    {
        int result = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = peek(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            result = result * 10 + (c.unicode() - '0');
        }
        m_pos += count;
        value = result;
        return true;
    }
    bool isDigit(qsizetype ahead = 0) const
    {
        const QChar c = peek(ahead);
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    void skip(qsizetype count = 1) { m_pos += count; }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

// Date "YYYY-MM-DD" (or "YYYYMMDD"), then optionally "T" or " " and "HH[:MM[:SS[.fff…]]]" and a zone
// (optional space, then "Z" or a sign with "HH[[:]MM]").
std::optional<Parsed> parseIso(const QString &text)
{
    Cursor in(text);
    int year = 0, month = 0, day = 0;
    if (!in.digits(4, year))
        return std::nullopt;
    const bool dashed = in.take(QLatin1Char('-'));
    if (!in.digits(2, month))
        return std::nullopt;
    if (dashed && !in.take(QLatin1Char('-')))
        return std::nullopt;
    if (!in.digits(2, day))
        return std::nullopt;
    Parsed parsed;
    parsed.date = QDate(year, month, day);
    if (!parsed.date.isValid())
        return std::nullopt;
    parsed.time = QTime(0, 0);
    if (in.atEnd())
        return parsed;

    if (!in.take(QLatin1Char('T')) && !in.take(QLatin1Char(' ')))
        return std::nullopt;
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!in.digits(2, hour))
        return std::nullopt;
    const auto minutesFollow = [&in] {
        return in.isDigit() || (in.peek() == QLatin1Char(':') && in.isDigit(1));
    };
    if (minutesFollow()) {
        in.take(QLatin1Char(':'));
        if (!in.digits(2, minute))
            return std::nullopt;
        if (minutesFollow()) {
            in.take(QLatin1Char(':'));
            if (!in.digits(2, second))
                return std::nullopt;
            if ((in.peek() == QLatin1Char('.') || in.peek() == QLatin1Char(',')) && in.isDigit(1)) {
                in.skip();
                int place = 100;
                while (in.isDigit()) {
                    msec += (in.peek().unicode() - '0') * place;
                    place /= 10;
                    in.skip();
                }
            }
        }
    }
    parsed.time = QTime(hour, minute, second, msec);
    if (!parsed.time.isValid())
        return std::nullopt;
    if (in.atEnd())
        return parsed;

    const bool spaced = in.peek() == QLatin1Char(' ');
    if (spaced)
        in.skip();
    if (in.take(QLatin1Char('Z')) || in.take(QLatin1Char('z'))) {
        parsed.zone = Parsed::Zone::utc;
    } else {
        const QChar sign = in.peek();
        if (sign != QLatin1Char('+') && sign != QLatin1Char('-'))
            return std::nullopt;
        in.skip();
        int offsetHours = 0, offsetMinutes = 0;
        if (!in.digits(2, offsetHours))
            return std::nullopt;
        if (!in.atEnd()) {
            in.take(QLatin1Char(':'));
            if (!in.digits(2, offsetMinutes))
                return std::nullopt;
        }
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        parsed.zone = Parsed::Zone::offset;
        parsed.offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (sign == QLatin1Char('-') ? -1 : 1);
    }
    if (!in.atEnd())
        return std::nullopt;
    return parsed;
}

void appendNumber(QString &out, int value, int width)
{
    char buffer[8];
    for (int i = width - 1; i >= 0; --i) {
        buffer[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(QLatin1String(buffer, width));
}

QString formatWallClock(const QDate &date, const QTime &time)
{
    QString out;
    out.reserve(32);
    appendNumber(out, date.year(), 4);
    out.append(QLatin1Char('-'));
    appendNumber(out, date.month(), 2);
    out.append(QLatin1Char('-'));
    appendNumber(out, date.day(), 2);
    out.append(QLatin1Char('T'));
    appendNumber(out, time.hour(), 2);
    out.append(QLatin1Char(':'));
    appendNumber(out, time.minute(), 2);
    out.append(QLatin1Char(':'));
    appendNumber(out, time.second(), 2);
    out.append(QLatin1Char('.'));
    appendNumber(out, time.msec(), 3);
    return out;
}

constexpr qint64 slotMsecs = 15 * 60 * 1000; // every time-zone transition falls on a quarter hour

qint64 slotOf(qint64 msecs)
{
    return msecs >= 0 ? msecs / slotMsecs : (msecs - slotMsecs + 1) / slotMsecs;
}

// The C library's local-time functions re-read the zone file on every call, which made reading a
// list of rows cost more than the database work itself; offsets are looked up once per quarter
// hour and kept (per thread; a change of the system's time zone is seen by new threads only).
template <typename Compute>
int cachedOffset(QHash<qint64, int> &cache, qint64 slot, Compute compute)
{
    const auto found = cache.constFind(slot);
    if (found != cache.constEnd())
        return *found;
    if (cache.size() > 4096)
        cache.clear();
    const int offset = compute(slot * slotMsecs);
    cache.insert(slot, offset);
    return offset;
}

// The local UTC offset (seconds) at an instant.
int localOffsetAtUtc(qint64 msecs)
{
    thread_local QHash<qint64, int> cache;
    return cachedOffset(cache, slotOf(msecs), [](qint64 slotStart) {
        return QDateTime::fromMSecsSinceEpoch(slotStart, Qt::LocalTime).offsetFromUtc();
    });
}

// The local UTC offset (seconds) in force at a local wall-clock time, given as if it were UTC.
int localOffsetAtWallClock(qint64 wallMsecs)
{
    thread_local QHash<qint64, int> cache;
    return cachedOffset(cache, slotOf(wallMsecs), [](qint64 slotStart) {
        const QDateTime wall = QDateTime::fromMSecsSinceEpoch(slotStart, Qt::UTC);
        return QDateTime(wall.date(), wall.time(), Qt::LocalTime).offsetFromUtc();
    });
}

qint64 wallClockMsecs(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

namespace DateTimeText {

QDateTime localFromUtcMsecs(qint64 msecs)
{
    const int offset = localOffsetAtUtc(msecs);
    if (offset != 0)
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, offset);
    // Qt turns a zero offset into Qt::UTC, which would make a local time of a zone at UTC+00:00
    // (UTC itself, the UK in winter) indistinguishable from a value stored in UTC.
    static const QTimeZone zeroOffset(0);
    return QDateTime::fromMSecsSinceEpoch(msecs, zeroOffset);
}

QDateTime now()
{
    return localFromUtcMsecs(QDateTime::currentMSecsSinceEpoch());
}

QString format(const QDateTime &value)
{
    if (value.timeSpec() == Qt::UTC) {
        QString out = formatWallClock(value.date(), value.time());
        out.append(QLatin1Char('Z'));
        return out;
    }
    const qint64 msecs = value.toMSecsSinceEpoch();
    const int offset = localOffsetAtUtc(msecs);
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(msecs + qint64(offset) * 1000, Qt::UTC);
    QString out = formatWallClock(wall.date(), wall.time());
    out.append(QLatin1Char(' '));
    out.append(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'));
    appendNumber(out, std::abs(offset) / 3600, 2);
    out.append(QLatin1Char(':'));
    appendNumber(out, std::abs(offset) % 3600 / 60, 2);
    return out;
}

QString nowText()
{
    return format(now());
}

std::optional<QDateTime> parseStored(const QString &text)
{
    const std::optional<Parsed> parsed = parseIso(text);
    if (!parsed)
        return std::nullopt;
    const qint64 wall = wallClockMsecs(parsed->date, parsed->time);
    if (parsed->zone == Parsed::Zone::offset)
        return localFromUtcMsecs(wall - qint64(parsed->offsetSeconds) * 1000);
    return QDateTime(parsed->date, parsed->time, Qt::UTC);
}

std::optional<QDateTime> parseLocal(const QString &text)
{
    const std::optional<Parsed> parsed = parseIso(text);
    if (!parsed)
        return std::nullopt;
    const qint64 wall = wallClockMsecs(parsed->date, parsed->time);
    switch (parsed->zone) {
    case Parsed::Zone::none:
        return localFromUtcMsecs(wall - qint64(localOffsetAtWallClock(wall)) * 1000);
    case Parsed::Zone::utc:
        return localFromUtcMsecs(wall);
    case Parsed::Zone::offset:
        return localFromUtcMsecs(wall - qint64(parsed->offsetSeconds) * 1000);
    }
    return std::nullopt;
}

} // namespace DateTimeText
