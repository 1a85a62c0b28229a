#pragma once

#include <QString>
#include <QtGlobal>
#include <variant>
#include <vector>

// One SQLite value: NULL, INTEGER (64-bit), REAL or TEXT (UTF-8).
using SqlValue = std::variant<std::monostate, qint64, double, QString>;
using SqlRow = std::vector<SqlValue>;

inline bool isNull(const SqlValue &value)
{
    return std::holds_alternative<std::monostate>(value);
}
