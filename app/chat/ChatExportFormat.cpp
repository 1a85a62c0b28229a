#include "ChatExportFormat.h"

#include "CatalogueText.h"
#include "MessageBuilder.h"
#include "database/DateTimeText.h"

#include <QJsonDocument>
#include <QJsonObject>
namespace {

// A text as a JSON value: a string, or null when there is none. Written here rather than through
// a JSON library: an export writes six of them for every row.
QByteArray jsonText(const std::optional<QString> &text)
{
    if (!text)
        return QByteArrayLiteral("null");
    const QByteArray utf8 = text->toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += "\\u00" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
    return out;
}

// A stored message's JSON text. The stored record is read here directly rather than into a
// ChatMessage: an export reads every row of a chat, and only three members are needed.
QJsonObject storedObject(const std::optional<QString> &msg)
{
    return msg ? QJsonDocument::fromJson(msg->toUtf8()).object() : QJsonObject();
}

} // namespace

ChatExportFormat::ChatExportFormat(Kind kind, Chat chat)
    : m_kind(kind)
    , m_chat(std::move(chat))
    , m_userLabel(catalogueText("exportRoleUser"))
    , m_assistantLabel(catalogueText("exportRoleAssistant"))
{
}

QByteArray ChatExportFormat::head() const
{
    if (m_kind == Kind::json) {
        // The chat's own fields, then the rows of "messages" as they come; the tail closes both.
        return "{\n  \"chatId\": " + jsonText(m_chat.id) + ",\n  \"chatName\": " + jsonText(m_chat.name)
               + ",\n  \"prompt\": " + jsonText(m_chat.prompt) + ",\n  \"messages\": [";
    }
    QString text = QStringLiteral("# ") + m_chat.name + QStringLiteral("\n\n");
    if (m_chat.prompt && !m_chat.prompt->isEmpty())
        text += QStringLiteral("**") + catalogueText("exportPromptLabel") + QStringLiteral(":** ") + *m_chat.prompt
                + QStringLiteral("\n\n");
    return text.toUtf8();
}

QByteArray ChatExportFormat::row(const StoredMessageRow &row)
{
    return m_kind == Kind::json ? jsonRow(row) : markdownRow(row);
}

QByteArray ChatExportFormat::tail() const
{
    return m_kind == Kind::json ? QByteArray(m_firstRow ? "]\n}\n" : "\n  ]\n}\n") : QByteArray();
}

QByteArray ChatExportFormat::markdownRow(const StoredMessageRow &row) const
{
    const QJsonObject message = storedObject(row.msg);
    if (message.isEmpty())
        return {}; // a row that cannot be read has nothing to show; the JSON export keeps it
    const bool isUser = message.value(QLatin1String("author")).toObject().value(QLatin1String("id")).toString()
                        == MessageBuilder::userId;
    QString text = QStringLiteral("### ") + (isUser ? m_userLabel : m_assistantLabel);
    if (const QJsonValue createdAt = message.value(QLatin1String("createdAt")); createdAt.isDouble()) {
        const QDateTime time = DateTimeText::localFromUtcMsecs(createdAt.toInteger());
        text += QStringLiteral(" · ") + time.date().toString(Qt::ISODate) + QLatin1Char(' ')
                + time.time().toString(Qt::ISODate);
    }
    text += QStringLiteral("\n\n") + message.value(QLatin1String("text")).toString() + QStringLiteral("\n\n");
    return text.toUtf8();
}

QByteArray ChatExportFormat::jsonRow(const StoredMessageRow &row)
{
    // The stored message goes as it is stored; one that is not a JSON object goes as a string,
    // so that a damaged row still leaves a valid file.
    QByteArray msg = row.msg ? row.msg->toUtf8() : QByteArray();
    if (!row.msg || !QJsonDocument::fromJson(msg).isObject())
        msg = jsonText(row.msg);
    QByteArray text = m_firstRow ? "\n    " : ",\n    ";
    m_firstRow = false;
    text += "{\"id\":" + QByteArray::number(row.id) + ",\"uuid\":" + jsonText(m_chat.id) + ",\"msg\":" + msg
            + ",\"msg_id\":" + jsonText(row.msgId) + ",\"msg_type\":" + jsonText(row.msgType)
            + ",\"ext\":" + jsonText(row.ext) + ",\"createTime\":" + jsonText(row.createTime)
            + ",\"updateTime\":" + jsonText(row.updateTime) + '}';
    return text;
}

QString ChatExportFormat::fileSuffix(Kind kind)
{
    return kind == Kind::json ? QStringLiteral("json") : QStringLiteral("md");
}

std::optional<ChatExportFormat::Kind> ChatExportFormat::kindNamed(const QString &name)
{
    if (name == QLatin1String("markdown"))
        return Kind::markdown;
    if (name == QLatin1String("json"))
        return Kind::json;
    return std::nullopt;
}
