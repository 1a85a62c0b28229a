#include "DateTimeText.h"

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

} // namespace

namespace DateTimeText {

QString format(const QDateTime &value)
{
    if (value.timeSpec() == Qt::UTC) {
        QString out = formatWallClock(value.date(), value.time());
        out.append(QLatin1Char('Z'));
        return out;
    }
    const QDateTime local = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    QString out = formatWallClock(local.date(), local.time());
    const int offset = local.offsetFromUtc();
    out.append(QLatin1Char(' '));
    out.append(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'));
    appendNumber(out, std::abs(offset) / 3600, 2);
    out.append(QLatin1Char(':'));
    appendNumber(out, std::abs(offset) % 3600 / 60, 2);
    return out;
}

QString nowText()
{
    return format(QDateTime::currentDateTime());
}

std::optional<QDateTime> parseStored(const QString &text)
{
    const std::optional<Parsed> parsed = parseIso(text);
    if (!parsed)
        return std::nullopt;
    if (parsed->zone == Parsed::Zone::offset) {
        return QDateTime(parsed->date, parsed->time, Qt::OffsetFromUTC, parsed->offsetSeconds)
            .toLocalTime();
    }
    return QDateTime(parsed->date, parsed->time, Qt::UTC);
}

std::optional<QDateTime> parseLocal(const QString &text)
{
    const std::optional<Parsed> parsed = parseIso(text);
    if (!parsed)
        return std::nullopt;
    switch (parsed->zone) {
    case Parsed::Zone::none:
        return QDateTime(parsed->date, parsed->time, Qt::LocalTime);
    case Parsed::Zone::utc:
        return QDateTime(parsed->date, parsed->time, Qt::UTC).toLocalTime();
    case Parsed::Zone::offset:
        return QDateTime(parsed->date, parsed->time, Qt::OffsetFromUTC, parsed->offsetSeconds)
            .toLocalTime();
    }
    return std::nullopt;
}

} // namespace DateTimeText
