#pragma once

#include "ChatTables.h"
#include "DatabaseError.h"
#include "SqliteConnection.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

// Equality terms of a WHERE clause, joined with AND: (column name, value). Column names are the
// table's own constants; values are always bound as parameters.
using WhereTerms = std::vector<std::pair<const char *, SqlValue>>;

struct OrderTerm {
    const char *column;
    bool descending = false;
};

enum class InsertMode { insert, insertOrReplace };

// The generic operations on one table. `Row` is the row type (with `table()` and `fromSql`),
// `Companion` its partial row (with `presentFields()`). Every operation opens the database on
// first use and throws DatabaseError on any failure.
template <typename Row, typename Companion>
class TableHandle {
public:
    explicit TableHandle(std::function<SqliteConnection &()> connection)
        : m_connection(std::move(connection))
    {
    }

    // SELECT * FROM "table" [WHERE a = ?1 AND …] [ORDER BY …] [LIMIT ?n], rows in SQL order.
    std::vector<Row> select(const WhereTerms &where = {}, const std::vector<OrderTerm> &orderBy = {},
                            std::optional<qint64> limit = std::nullopt) const
    {
        QString sql;
        sql.reserve(160);
        sql += QLatin1String("SELECT * FROM ");
        appendQuoted(sql, spec().name);
        std::vector<SqlValue> parameters;
        parameters.reserve(where.size() + 1);
        appendWhere(sql, parameters, where);
        for (std::size_t i = 0; i < orderBy.size(); ++i) {
            sql += i == 0 ? QLatin1String(" ORDER BY ") : QLatin1String(", ");
            appendQuoted(sql, orderBy[i].column);
            sql += orderBy[i].descending ? QLatin1String(" DESC") : QLatin1String(" ASC");
        }
        if (limit) {
            parameters.emplace_back(*limit);
            sql += QLatin1String(" LIMIT ");
            appendPlaceholder(sql, parameters.size());
        }
        std::vector<Row> rows;
        m_connection().forEachRow(sql, parameters, [&rows](const SqlRow &values) { rows.push_back(Row::fromSql(values)); });
        return rows;
    }

    // INSERT (or INSERT OR REPLACE) of the present fields; absent columns take their default.
    // Returns the new row's "id".
    qint64 insert(const Companion &row, InsertMode mode = InsertMode::insert) const
    {
        const PresentFields fields = checkedFields(row);
        QString sql;
        sql.reserve(256);
        sql += mode == InsertMode::insertOrReplace ? QLatin1String("INSERT OR REPLACE INTO ")
                                                   : QLatin1String("INSERT INTO ");
        appendQuoted(sql, spec().name);
        std::vector<SqlValue> parameters;
        parameters.reserve(fields.size());
        if (fields.empty()) {
            sql += QLatin1String(" DEFAULT VALUES");
        } else {
            sql += QLatin1String(" (");
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (i > 0)
                    sql += QLatin1String(", ");
                appendQuoted(sql, spec().columns[fields[i].first].name);
            }
            sql += QLatin1String(") VALUES (");
            for (std::size_t i = 0; i < fields.size(); ++i) {
                parameters.push_back(fields[i].second);
                if (i > 0)
                    sql += QLatin1String(", ");
                appendPlaceholder(sql, parameters.size());
            }
            sql += QLatin1Char(')');
        }
        return m_connection().insert(sql, parameters);
    }

    // UPDATE of the row whose "id" the partial row holds: the present fields, and every absent
    // column that has a default set back to that default. Absent columns without a default keep
    // their value. Returns whether a row was changed.
    bool replace(const Companion &row) const
    {
        const PresentFields fields = checkedFields(row);
        std::optional<SqlValue> id;
        QString assignments;
        std::vector<SqlValue> parameters;
        const auto assign = [&assignments](const QString &column, const QString &expression) {
            if (!assignments.isEmpty())
                assignments += QStringLiteral(", ");
            assignments += column + QStringLiteral(" = ") + expression;
        };
        std::size_t next = 0;
        for (int column = 0; column < int(spec().columns.size()); ++column) {
            const ColumnSpec &columnSpec = spec().columns[column];
            const bool present = next < fields.size() && fields[next].first == column;
            if (present) {
                const SqlValue &value = fields[next++].second;
                if (column == 0) {
                    id = value;
                    continue;
                }
                parameters.push_back(value);
                assign(quoted(columnSpec.name), QStringLiteral("?%1").arg(parameters.size()));
            } else if (columnSpec.defaultSql) {
                assign(quoted(columnSpec.name), QLatin1String(columnSpec.defaultSql));
            }
        }
        if (!id || isNull(*id))
            throw DatabaseError(QStringLiteral("A replace in table \"%1\" needs the row's \"id\"").arg(tableName()));
        parameters.push_back(*id);
        const QString sql = QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"id\" = ?%3")
                                .arg(tableName(), assignments)
                                .arg(parameters.size());
        return m_connection().execute(sql, parameters) > 0;
    }

    // DELETE FROM "table" WHERE a = ?1 AND …; returns the number of rows deleted.
    int deleteWhere(const WhereTerms &where) const
    {
        if (where.empty())
            throw DatabaseError(QStringLiteral("A delete in table \"%1\" without a condition").arg(tableName()));
        QString sql = QStringLiteral("DELETE FROM \"%1\"").arg(tableName());
        std::vector<SqlValue> parameters;
        appendWhere(sql, parameters, where);
        return m_connection().execute(sql, parameters);
    }

    // DELETE FROM "table"; returns the number of rows deleted.
    int deleteAll() const { return m_connection().execute(QStringLiteral("DELETE FROM \"%1\"").arg(tableName())); }

    static const TableSpec &spec() { return Row::table(); }

private:
    static QString tableName() { return QLatin1String(spec().name); }
    static QString quoted(const char *column) { return QLatin1Char('"') + QLatin1String(column) + QLatin1Char('"'); }
    static void appendQuoted(QString &sql, const char *name)
    {
        sql += QLatin1Char('"');
        sql += QLatin1String(name);
        sql += QLatin1Char('"');
    }
    // "?N" for the N-th parameter (at most a few dozen per statement).
    static void appendPlaceholder(QString &sql, std::size_t number)
    {
        sql += QLatin1Char('?');
        if (number >= 100)
            sql += QLatin1Char(char('0' + number / 100 % 10));
        if (number >= 10)
            sql += QLatin1Char(char('0' + number / 10 % 10));
        sql += QLatin1Char(char('0' + number % 10));
    }

    static void appendWhere(QString &sql, std::vector<SqlValue> &parameters, const WhereTerms &where)
    {
        for (std::size_t i = 0; i < where.size(); ++i) {
            if (spec().columnIndex(where[i].first) < 0)
                throw DatabaseError(QStringLiteral("Table \"%1\" has no column \"%2\"")
                                        .arg(tableName(), QLatin1String(where[i].first)));
            parameters.push_back(where[i].second);
            sql += i == 0 ? QLatin1String(" WHERE ") : QLatin1String(" AND ");
            appendQuoted(sql, where[i].first);
            sql += QLatin1String(" = ");
            appendPlaceholder(sql, parameters.size());
        }
    }

    // The integrity check before every write: required columns present, no null in a NOT NULL
    // column. A refused row never reaches SQLite.
    static PresentFields checkedFields(const Companion &row)
    {
        PresentFields fields = row.presentFields();
        for (const char *required : spec().requiredOnWrite) {
            const int column = spec().columnIndex(required);
            const bool present = std::any_of(fields.begin(), fields.end(),
                                             [column](const auto &field) { return field.first == column; });
            if (!present)
                throw DatabaseError(QStringLiteral("A row for table \"%1\" was refused: \"%2\" is required")
                                        .arg(tableName(), QLatin1String(required)));
        }
        for (const auto &[column, value] : fields) {
            if (isNull(value) && spec().columns[column].notNull)
                throw DatabaseError(QStringLiteral("A row for table \"%1\" was refused: \"%2\" must not be null")
                                        .arg(tableName(), QLatin1String(spec().columns[column].name)));
        }
        return fields;
    }

    std::function<SqliteConnection &()> m_connection;
};

using ChatConversationTable = TableHandle<ChatConversationData, ChatConversationCompanion>;
using ChatDetailTable = TableHandle<ChatDetailData, ChatDetailCompanion>;
using ChatTimestampTable = TableHandle<ChatTimestampData, ChatTimestampCompanion>;
using PromptListTable = TableHandle<PromptListData, PromptListCompanion>;
