#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <variant>
#include <vector>

// One SQLite value: NULL, INTEGER (64-bit), REAL or TEXT (UTF-8), the text to be written also as
// its UTF-8 bytes (a stored message's JSON is megabytes: no round trip through a QString).
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;
// A TEXT value to be written: a string, or its UTF-8 bytes.
using SqlText = std::variant<QString, QByteArray>;
using SqlRow = std::vector<SqlValue>;

inline bool isNull(const SqlValue &value)
{
    return std::holds_alternative<std::monostate>(value);
}
