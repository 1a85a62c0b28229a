#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// One changed chat of a /syncChatList reply.
struct ChatInfoModel {
    QString chatId;
    QString chatName;
    QString promptId;   // "" when the chat has no prompt
    QString createTime; // as the service writes it
    QString type;       // "1" created or changed, "0" deleted

    static ChatInfoModel fromJson(const nlohmann::json &json); // throws ModelReadError
};
