#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The text forms of date-times in the database.
//
// Written by the application: ISO-8601 local date and time with "T" and milliseconds, then a space
// and the UTC offset ("2023-05-01T14:03:07.123 +08:00"); a UTC value is written as
// "2023-05-01T14:03:07.123Z". Filled in by a column default: "2023-05-01 14:03:07" (local time, no
// offset). Orderings compare the stored text.
namespace DateTimeText {

// Local times are QDateTimes with the time spec Qt::OffsetFromUTC and the local offset in force at that
// instant (the same wall clock and instant as Qt::LocalTime, without asking the C library each
// time); at a zero offset the time spec is Qt::TimeZone with the fixed zone UTC+00:00. Only values
// stored in UTC have the time spec Qt::UTC.

// The local time at an instant (milliseconds since 1970-01-01 UTC).
QDateTime localFromUtcMsecs(qint64 msecs);

// The current local time.
QDateTime now();

// The application's form of `value` (local time with its offset, or the "Z" form for UTC).
QString format(const QDateTime &value);

// The current local time in the application's form.
QString nowText();

// Reads a stored value: one that ends in an offset (an optional space, "+" or "-", two digits,
// optionally ":" and two more digits) is converted to local time; any other value is read as
// UTC (spec Qt::UTC). Nothing when the text is not an ISO-8601 date-time.
std::optional<QDateTime> parseStored(const QString &text);

// Reads an ISO-8601 date with optional time as the service writes it: a text without a zone is
// local time, one with "Z" or an offset is converted to local time. Nothing when it is not one.
std::optional<QDateTime> parseLocal(const QString &text);

} // namespace DateTimeText
