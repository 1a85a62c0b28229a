#pragma once

#include "ChatInfoModel.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// Reply of /syncChatList: the chats changed since the sent mark and the new mark.
struct SyncChatListModel {
    QList<ChatInfoModel> chatList; // empty when the reply has none
    QString timestamp;

    static SyncChatListModel fromJson(const nlohmann::json &json); // throws ModelReadError
};
