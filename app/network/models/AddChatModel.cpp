#include "AddChatModel.h"

#include "ModelJson.h"

AddChatModel AddChatModel::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "AddChatModel";
    ModelJson::requireObject(json, model);
    AddChatModel reply{ModelJson::string(json, "respCode", model), ModelJson::string(json, "respMsg", model)};
    ModelJson::checkString(json, "chatId", model);
    return reply;
}
