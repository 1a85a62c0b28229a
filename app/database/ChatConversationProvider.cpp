#include "ChatConversationProvider.h"


#include "ChatOptionsStore.h"
#include "DatabaseLog.h"
#include "DateTimeText.h"
#include "PromptProvider.h"
#include "ShortMessageChanges.h"
#include "StoreDatabase.h"
#include "core/LoginManager.h"

#include <QHash>

namespace {

const QString chatMark = QStringLiteral("chat");

// The statements of a merge, as constant texts so that the connection's prepared statements are
// reused without building SQL per row.
const QString userChatIdsSql =
    QStringLiteral("SELECT \"chat_id\", \"id\" FROM \"chat_conversation\" WHERE \"user_id\" = ?1");
const QString insertChatSql = QStringLiteral(
    "INSERT OR REPLACE INTO \"chat_conversation\" (\"chat_id\", \"chat_name\", \"prompt_id\", \"user_id\", "
    "\"last_short_msg\", \"createTime\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
const QString deleteChatSql = QStringLiteral("DELETE FROM \"chat_conversation\" WHERE \"chat_id\" = ?1");

// A service text as a bound value: a null QString is SQL NULL.
SqlValue textValue(const QString &text)
{
    return text.isNull() ? SqlValue() : SqlValue(text);
}

// The row id of each of the user's chats by chat id ("chat_id" is unique), read in one query so
// that a merge of thousands of entries does not look each one up.
QHash<QString, qint64> rowIdsByChatId(SqliteConnection &connection, const QString &userId)
{
    QHash<QString, qint64> ids;
    connection.forEachRow(userChatIdsSql, {userId}, [&ids](const SqlRow &row) {
        if (const auto *chatId = std::get_if<QString>(&row.at(0)))
            ids.insert(*chatId, std::get<qint64>(row.at(1)));
    });
    return ids;
}

} // namespace

ChatConversationProvider::ChatConversationProvider() = default;
ChatConversationProvider::~ChatConversationProvider() = default;

PromptProvider &ChatConversationProvider::promptProvider()
{
    if (!m_promptProvider)
        m_promptProvider = std::make_unique<PromptProvider>();
    return *m_promptProvider;
}

QString ChatConversationProvider::getTimestamp()
{
    const auto rows = storeDatabase().chatTimestamp().select({{"timestamp_type", chatMark}}, {}, 1);
    return rows.empty() ? QString() : rows.front().timestamp.value_or(QString());
}

std::vector<ChatConversationData> ChatConversationProvider::syncChatList2Db(
    const std::optional<SyncChatListModel> &model)
{
    ChatDBManager &db = storeDatabase();
    std::vector<ChatConversationData> chats;
    QStringList deletedChatIds;
    db.transaction([&] {
        if (model) {
            SqliteConnection &connection = db.connection();
            const QString userId = LoginManager::instance().getUserId();
            QHash<QString, qint64> rowIds = rowIdsByChatId(connection, userId);
            // The prompt table does not change during the merge: look each prompt up once.
            QHash<QString, QString> promptDescriptions;
            std::vector<SqlValue> parameters;
            parameters.reserve(6);
            for (const ChatInfoModel &entry : model->chatList) {
                if (entry.type != QLatin1String("0") && entry.type != QLatin1String("1"))
                    continue;
                // One entry the store cannot take (no chat id, a creation time that is no date) is
                // skipped: failing the merge would fail every later one too, from the same mark.
                if (entry.chatId.isEmpty()) {
                    qCWarning(norvoDb) << "synchronised chat skipped: it has no chat id";
                    continue;
                }
                if (entry.type == QLatin1String("0")) {
                    connection.execute(deleteChatSql, {entry.chatId});
                    rowIds.remove(entry.chatId);
                    deletedChatIds.append(entry.chatId);
                    continue;
                }
                // An empty "createTime" (the reply model's default) is no time, like null: now.
                QDateTime createTime = DateTimeText::now();
                if (!entry.createTime.isEmpty()) {
                    const std::optional<QDateTime> parsed = DateTimeText::parseLocal(entry.createTime);
                    if (!parsed) {
                        qCWarning(norvoDb) << "synchronised chat skipped: its creation time is not an ISO-8601 "
                                              "date-time text";
                        continue;
                    }
                    createTime = *parsed;
                }
                // The row check of every table write: the owner column is NOT NULL.
                if (userId.isNull())
                    throw DatabaseError(QStringLiteral("A row for table \"chat_conversation\" was refused: "
                                                       "\"user_id\" must not be null"));
                const auto found = rowIds.constFind(entry.chatId);
                if (found != rowIds.constEnd()) {
                    ChatConversationCompanion row;
                    row.id = *found;
                    row.chatId = textField(entry.chatId);
                    row.chatName = textField(entry.chatName);
                    row.promptId = textField(entry.promptId);
                    row.userId = userId;
                    row.createTime = createTime;
                    db.chatConversation().replace(row);
                } else {
                    QString shortMsg;
                    if (!entry.promptId.isNull()) {
                        auto known = promptDescriptions.constFind(entry.promptId);
                        if (known == promptDescriptions.constEnd())
                            known = promptDescriptions.insert(entry.promptId,
                                                              promptProvider().getPromptById(entry.promptId).promptDesc);
                        shortMsg = *known;
                    }
                    parameters.clear();
                    parameters.push_back(entry.chatId);
                    parameters.push_back(textValue(entry.chatName));
                    parameters.push_back(textValue(entry.promptId));
                    parameters.push_back(userId);
                    parameters.push_back(shortMsg.isNull() ? QString(QLatin1String("")) : shortMsg);
                    parameters.push_back(DateTimeText::format(createTime));
                    rowIds.insert(entry.chatId, connection.insert(insertChatSql, parameters));
                }
            }
            // A reply without a mark gives "": the next synchronisation asks for everything.
            const auto marks = db.chatTimestamp().select({{"timestamp_type", chatMark}});
            ChatTimestampCompanion mark;
            mark.timestamp = model->timestamp;
            mark.timestampType = chatMark;
            if (!marks.empty()) {
                mark.id = marks.front().id;
                db.chatTimestamp().replace(mark);
            } else {
                db.chatTimestamp().insert(mark);
            }
        }
        chats = db.chatConversation().select({{"user_id", LoginManager::instance().getUserId()}},
                                             {{"updateTime", true}, {"createTime", true}});
    });
    forgetChatOptions(deletedChatIds);
    return chats;
}

void ChatConversationProvider::forgetChatOptions(const QStringList &chatIds)
{
    try {
        ChatOptionsStore().removeChats(chatIds);
    } catch (const DatabaseError &error) {
        // The merge stands: options left for a chat that is gone are never read.
        qCWarning(norvoDb) << "options of deleted chats not removed:" << error.message();
    }
}

int ChatConversationProvider::insertOrUpdateShortMsg(const QString &chatId, const QString &shortMsg)
{
    const int changed = storeDatabase().insertOrUpdateShortMsg(shortMsg, DateTimeText::now(), chatId);
    emit ShortMessageChanges::instance().stored(chatId, shortMsg);
    return changed;
}

int ChatConversationProvider::saveMaxTokens(const QString &chatId, qint64 maxTokens)
{
    return storeDatabase().saveMaxTokens(maxTokens, chatId);
}
