#pragma once

#include "Field.h"
#include "SqlValue.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// The four tables of "norvo2.db": their columns, their row types and their partial rows.

struct ColumnSpec {
    const char *name;
    const char *declaredType; // "INTEGER" or "TEXT"
    const char *constraints;  // the constraint text of the CREATE TABLE statement, or ""
    bool notNull;
    const char *defaultSql;   // the column's default expression, or nullptr
};

struct TableSpec {
    const char *name;
    std::vector<ColumnSpec> columns;
    std::vector<const char *> requiredOnWrite; // columns a partial row must hold to be written

    // CREATE TABLE IF NOT EXISTS "name" ("col" TYPE CONSTRAINTS, …);
    QString createStatement() const;
    int columnIndex(const char *column) const; // -1 when the table has no such column
};

// The present fields of a partial row, as (column index, value).
using PresentFields = std::vector<std::pair<int, SqlValue>>;

// ---- "chat_conversation": one row per chat of a user -------------------------------------------

struct ChatConversationData {
    qint64 id = 0;
    std::optional<QString> chatId;
    std::optional<QString> chatName;
    std::optional<QString> promptId;
    QString userId;
    qint64 maxTokens = 1000;
    std::optional<bool> useContext;
    std::optional<QString> lastShortMsg;
    std::optional<QString> type;
    std::optional<QString> ext;
    QDateTime createTime;
    QDateTime updateTime;

    bool operator==(const ChatConversationData &) const = default;
    static const TableSpec &table();
    static ChatConversationData fromSql(const SqlRow &row);
};

struct ChatConversationCompanion {
    Field<qint64> id;
    Field<QString> chatId;
    Field<QString> chatName;
    Field<QString> promptId;
    Field<QString> userId;
    Field<qint64> maxTokens;
    Field<bool> useContext;
    Field<QString> lastShortMsg;
    Field<QString> type;
    Field<QString> ext;
    Field<QDateTime> createTime;
    Field<QDateTime> updateTime;

    PresentFields presentFields() const;
};

// ---- "chat_detail": one row per message shown in a chat ----------------------------------------

struct ChatDetailData {
    qint64 id = 0;
    QString uuid; // the chat id
    std::optional<QString> msg; // the message as JSON text
    std::optional<QString> msgId;
    std::optional<QString> msgType;
    std::optional<QString> ext;
    QDateTime createTime;
    QDateTime updateTime;

    bool operator==(const ChatDetailData &) const = default;
    static const TableSpec &table();
    static ChatDetailData fromSql(const SqlRow &row);
};

struct ChatDetailCompanion {
    Field<qint64> id;
    Field<QString> uuid;
    Field<SqlText> msg;
    Field<QString> msgId;
    Field<QString> msgType;
    Field<QString> ext;
    Field<QDateTime> createTime;
    Field<QDateTime> updateTime;

    // The partial row of a new message: "uuid" required, the other three optional.
    static ChatDetailCompanion insert(const QString &uuid, Field<SqlText> msg = {}, Field<QString> msgId = {},
                                      Field<QString> msgType = {});
    PresentFields presentFields() const;
};

// ---- "chat_timestamp": the last synchronisation mark per kind ----------------------------------

struct ChatTimestampData {
    qint64 id = 0;
    std::optional<QString> timestamp;
    std::optional<QString> timestampType; // "chat" or "prompt"
    std::optional<QString> ext;
    QDateTime createTime;
    QDateTime updateTime;

    bool operator==(const ChatTimestampData &) const = default;
    static const TableSpec &table();
    static ChatTimestampData fromSql(const SqlRow &row);
};

struct ChatTimestampCompanion {
    Field<qint64> id;
    Field<QString> timestamp;
    Field<QString> timestampType;
    Field<QString> ext;
    Field<QDateTime> createTime;
    Field<QDateTime> updateTime;

    PresentFields presentFields() const;
};

// ---- "prompt_list": the signed-in user's own prompts -------------------------------------------

struct PromptListData {
    qint64 id = 0;
    std::optional<QString> promptId;
    std::optional<QString> promptTitle;
    std::optional<QString> promptDesc;
    std::optional<QString> promptContent;
    std::optional<QString> promptNum;
    std::optional<QString> ext;
    QDateTime createTime;
    QDateTime updateTime;

    bool operator==(const PromptListData &) const = default;
    static const TableSpec &table();
    static PromptListData fromSql(const SqlRow &row);
};

struct PromptListCompanion {
    Field<qint64> id;
    Field<QString> promptId;
    Field<QString> promptTitle;
    Field<QString> promptDesc;
    Field<QString> promptContent;
    Field<QString> promptNum;
    Field<QString> ext;
    Field<QDateTime> createTime;
    Field<QDateTime> updateTime;

    PresentFields presentFields() const;
};
