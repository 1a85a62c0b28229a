#include "SyncChatListModel.h"

#include "ModelJson.h"

SyncChatListModel SyncChatListModel::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "SyncChatListModel";
    ModelJson::requireObject(json, model);
    SyncChatListModel reply;
    reply.chatList = ModelJson::objectList<ChatInfoModel>(json, "chatList", model, false);
    reply.timestamp = ModelJson::string(json, "timestamp", model);
    return reply;
}
