#include "ChatTables.h"

#include "DatabaseError.h"
#include "DateTimeText.h"

#include <cstring>

namespace {

constexpr const char *timeDefault = "(datetime('now', 'localtime'))";

ColumnSpec idColumn()
{
    return {"id", "INTEGER", "NOT NULL PRIMARY KEY AUTOINCREMENT", true, nullptr};
}
ColumnSpec textColumn(const char *name, const char *constraints = "", bool notNull = false)
{
    return {name, "TEXT", constraints, notNull, nullptr};
}
ColumnSpec timeColumn(const char *name)
{
    return {name, "TEXT", "NOT NULL DEFAULT (datetime('now', 'localtime'))", true, timeDefault};
}

// Reads the values of one SELECT * row, in column order, with checks against the table.
class RowReader {
public:
    RowReader(const SqlRow &row, const TableSpec &table)
        : m_row(row)
        , m_table(table)
    {
        if (row.size() < table.columns.size())
            throw DatabaseError(QStringLiteral("A row of table \"%1\" has %2 columns instead of %3")
                                    .arg(QLatin1String(table.name))
                                    .arg(row.size())
                                    .arg(table.columns.size()));
    }

    std::optional<qint64> optionalInteger()
    {
        const SqlValue &value = next();
        if (isNull(value))
            return std::nullopt;
        if (const auto *integer = std::get_if<qint64>(&value))
            return *integer;
        wrongType("an integer");
    }
    qint64 integer()
    {
        const std::optional<qint64> value = optionalInteger();
        if (!value)
            unexpectedNull();
        return *value;
    }
    std::optional<bool> optionalBoolean()
    {
        const std::optional<qint64> value = optionalInteger();
        if (!value)
            return std::nullopt;
        return *value != 0;
    }
    std::optional<QString> optionalText()
    {
        const SqlValue &value = next();
        if (isNull(value))
            return std::nullopt;
        if (const auto *text = std::get_if<QString>(&value))
            return *text;
        wrongType("a text");
    }
    QString text()
    {
        const std::optional<QString> value = optionalText();
        if (!value)
            unexpectedNull();
        return *value;
    }
    QDateTime dateTime()
    {
        const QString stored = text();
        const std::optional<QDateTime> value = DateTimeText::parseStored(stored);
        if (!value) {
            --m_index;
            wrongType("a date-time text");
        }
        return *value;
    }

private:
    const SqlValue &next() { return m_row[m_index++]; }
    [[noreturn]] void wrongType(const char *expected) const
    {
        throw DatabaseError(QStringLiteral("Column \"%1\" of table \"%2\" holds a value that is not %3")
                                .arg(QLatin1String(m_table.columns[m_index - 1].name),
                                     QLatin1String(m_table.name), QLatin1String(expected)));
    }
    [[noreturn]] void unexpectedNull() const
    {
        throw DatabaseError(QStringLiteral("Column \"%1\" of table \"%2\" holds NULL")
                                .arg(QLatin1String(m_table.columns[m_index - 1].name), QLatin1String(m_table.name)));
    }

    const SqlRow &m_row;
    const TableSpec &m_table;
    std::size_t m_index = 0;
};

// Collects the present fields of a partial row, in column order.
class FieldWriter {
public:
    void add(const Field<qint64> &field) { add(field, [](qint64 v) { return SqlValue(v); }); }
    void add(const Field<bool> &field) { add(field, [](bool v) { return SqlValue(qint64(v ? 1 : 0)); }); }
    void add(const Field<QString> &field) { add(field, [](const QString &v) { return SqlValue(v); }); }
    void add(const Field<SqlText> &field)
    {
        add(field, [](const SqlText &v) { return std::visit([](const auto &text) { return SqlValue(text); }, v); });
    }
    void add(const Field<QDateTime> &field)
    {
        add(field, [](const QDateTime &v) { return SqlValue(DateTimeText::format(v)); });
    }
    PresentFields take() { return std::move(m_fields); }

private:
    template <typename T, typename Convert>
    void add(const Field<T> &field, Convert convert)
    {
        if (field.isPresent())
            m_fields.emplace_back(m_index, field.value() ? convert(*field.value()) : SqlValue());
        ++m_index;
    }
    PresentFields m_fields;
    int m_index = 0;
};

} // namespace

QString TableSpec::createStatement() const
{
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (").arg(QLatin1String(name));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpec &column = columns[i];
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += QStringLiteral("\"%1\" %2").arg(QLatin1String(column.name), QLatin1String(column.declaredType));
        if (*column.constraints)
            sql += QLatin1Char(' ') + QLatin1String(column.constraints);
    }
    sql += QStringLiteral(");");
    return sql;
}

int TableSpec::columnIndex(const char *column) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (std::strcmp(columns[i].name, column) == 0)
            return int(i);
    }
    return -1;
}

// ---- chat_conversation ---------------------------------------------------------------------------

const TableSpec &ChatConversationData::table()
{
    static const TableSpec spec{
        "chat_conversation",
        {idColumn(), textColumn("chat_id", "UNIQUE"), textColumn("chat_name"), textColumn("prompt_id"),
         textColumn("user_id", "NOT NULL", true),
         {"max_tokens", "INTEGER", "NOT NULL DEFAULT 1000", true, "1000"},
         {"use_context", "INTEGER", "DEFAULT TRUE", false, "TRUE"}, textColumn("last_short_msg"),
         textColumn("type"), textColumn("ext"), timeColumn("createTime"), timeColumn("updateTime")},
        {"user_id"}};
    return spec;
}

ChatConversationData ChatConversationData::fromSql(const SqlRow &row)
{
    RowReader in(row, table());
    ChatConversationData data;
    data.id = in.integer();
    data.chatId = in.optionalText();
    data.chatName = in.optionalText();
    data.promptId = in.optionalText();
    data.userId = in.text();
    data.maxTokens = in.integer();
    data.useContext = in.optionalBoolean();
    data.lastShortMsg = in.optionalText();
    data.type = in.optionalText();
    data.ext = in.optionalText();
    data.createTime = in.dateTime();
    data.updateTime = in.dateTime();
    return data;
}

PresentFields ChatConversationCompanion::presentFields() const
{
    FieldWriter out;
    out.add(id);
    out.add(chatId);
    out.add(chatName);
    out.add(promptId);
    out.add(userId);
    out.add(maxTokens);
    out.add(useContext);
    out.add(lastShortMsg);
    out.add(type);
    out.add(ext);
    out.add(createTime);
    out.add(updateTime);
    return out.take();
}

// ---- chat_detail ---------------------------------------------------------------------------------

const TableSpec &ChatDetailData::table()
{
    static const TableSpec spec{"chat_detail",
                                {idColumn(), textColumn("uuid", "NOT NULL", true), textColumn("msg"),
                                 textColumn("msg_id"), textColumn("msg_type"), textColumn("ext"),
                                 timeColumn("createTime"), timeColumn("updateTime")},
                                {"uuid"}};
    return spec;
}

ChatDetailData ChatDetailData::fromSql(const SqlRow &row)
{
    RowReader in(row, table());
    ChatDetailData data;
    data.id = in.integer();
    data.uuid = in.text();
    data.msg = in.optionalText();
    data.msgId = in.optionalText();
    data.msgType = in.optionalText();
    data.ext = in.optionalText();
    data.createTime = in.dateTime();
    data.updateTime = in.dateTime();
    return data;
}

ChatDetailCompanion ChatDetailCompanion::insert(const QString &uuid, Field<SqlText> msg, Field<QString> msgId,
                                                Field<QString> msgType)
{
    ChatDetailCompanion row;
    row.uuid = uuid;
    row.msg = std::move(msg);
    row.msgId = std::move(msgId);
    row.msgType = std::move(msgType);
    return row;
}

PresentFields ChatDetailCompanion::presentFields() const
{
    FieldWriter out;
    out.add(id);
    out.add(uuid);
    out.add(msg);
    out.add(msgId);
    out.add(msgType);
    out.add(ext);
    out.add(createTime);
    out.add(updateTime);
    return out.take();
}

// ---- chat_timestamp ------------------------------------------------------------------------------

const TableSpec &ChatTimestampData::table()
{
    static const TableSpec spec{"chat_timestamp",
                                {idColumn(), textColumn("timestamp"), textColumn("timestamp_type"),
                                 textColumn("ext"), timeColumn("createTime"), timeColumn("updateTime")},
                                {}};
    return spec;
}

ChatTimestampData ChatTimestampData::fromSql(const SqlRow &row)
{
    RowReader in(row, table());
    ChatTimestampData data;
    data.id = in.integer();
    data.timestamp = in.optionalText();
    data.timestampType = in.optionalText();
    data.ext = in.optionalText();
    data.createTime = in.dateTime();
    data.updateTime = in.dateTime();
    return data;
}

PresentFields ChatTimestampCompanion::presentFields() const
{
    FieldWriter out;
    out.add(id);
    out.add(timestamp);
    out.add(timestampType);
    out.add(ext);
    out.add(createTime);
    out.add(updateTime);
    return out.take();
}

// ---- prompt_list ---------------------------------------------------------------------------------

const TableSpec &PromptListData::table()
{
    static const TableSpec spec{"prompt_list",
                                {idColumn(), textColumn("prompt_id"), textColumn("prompt_title"),
                                 textColumn("prompt_desc"), textColumn("prompt_content"), textColumn("prompt_num"),
                                 textColumn("ext"), timeColumn("createTime"), timeColumn("updateTime")},
                                {}};
    return spec;
}

PromptListData PromptListData::fromSql(const SqlRow &row)
{
    RowReader in(row, table());
    PromptListData data;
    data.id = in.integer();
    data.promptId = in.optionalText();
    data.promptTitle = in.optionalText();
    data.promptDesc = in.optionalText();
    data.promptContent = in.optionalText();
    data.promptNum = in.optionalText();
    data.ext = in.optionalText();
    data.createTime = in.dateTime();
    data.updateTime = in.dateTime();
    return data;
}

PresentFields PromptListCompanion::presentFields() const
{
    FieldWriter out;
    out.add(id);
    out.add(promptId);
    out.add(promptTitle);
    out.add(promptDesc);
    out.add(promptContent);
    out.add(promptNum);
    out.add(ext);
    out.add(createTime);
    out.add(updateTime);
    return out.take();
}
