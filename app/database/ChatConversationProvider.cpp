#include "ChatConversationProvider.h"

#include "DateTimeText.h"
#include "PromptProvider.h"
#include "StoreDatabase.h"
#include "startup/LoginManager.h"

#include <QHash>

namespace {

const QString chatMark = QStringLiteral("chat");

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
    db.transaction([&] {
        if (model) {
            const QString userId = LoginManager::instance().getUserId();
            // The prompt table does not change during the merge: look each prompt up once.
            QHash<QString, QString> promptDescriptions;
            for (const ChatInfoModel &entry : model->chatList) {
                if (entry.type != QLatin1String("0") && entry.type != QLatin1String("1"))
                    continue;
                if (entry.chatId.isNull())
                    throw DatabaseError(QStringLiteral("A synchronised chat has no chat id"));
                if (entry.type == QLatin1String("0")) {
                    db.chatConversation().deleteWhere({{"chat_id", entry.chatId}});
                    continue;
                }
                // The reply model gives "" for an absent "createTime": that is no time, like null,
                // rather than a bad one that would fail this and every later synchronisation.
                QDateTime createTime = DateTimeText::now();
                if (!entry.createTime.isEmpty()) {
                    const std::optional<QDateTime> parsed = DateTimeText::parseLocal(entry.createTime);
                    if (!parsed)
                        throw DatabaseError(QStringLiteral("A synchronised chat has a creation time that is not "
                                                           "an ISO-8601 date-time text"));
                    createTime = *parsed;
                }
                const auto found = db.chatConversation().select({{"user_id", userId}, {"chat_id", entry.chatId}},
                                                                {{"createTime", true}});
                ChatConversationCompanion row;
                row.chatId = textField(entry.chatId);
                row.chatName = textField(entry.chatName);
                row.promptId = textField(entry.promptId);
                row.userId = userId;
                row.createTime = createTime;
                if (!found.empty()) {
                    row.id = found.front().id;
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
                    row.lastShortMsg = shortMsg.isNull() ? QString(QLatin1String("")) : shortMsg;
                    db.chatConversation().insert(row, InsertMode::insertOrReplace);
                }
            }
            if (!model->timestamp.isNull()) {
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
        }
        chats = db.chatConversation().select({{"user_id", LoginManager::instance().getUserId()}},
                                             {{"updateTime", true}, {"createTime", true}});
    });
    return chats;
}

int ChatConversationProvider::insertOrUpdateShortMsg(const QString &chatId, const QString &shortMsg)
{
    return storeDatabase().insertOrUpdateShortMsg(shortMsg, DateTimeText::now(), chatId);
}

int ChatConversationProvider::saveMaxTokens(const QString &chatId, qint64 maxTokens)
{
    return storeDatabase().saveMaxTokens(maxTokens, chatId);
}
