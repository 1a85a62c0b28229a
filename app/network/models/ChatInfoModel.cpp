#include "ChatInfoModel.h"

#include "ModelJson.h"

ChatInfoModel ChatInfoModel::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "ChatInfoModel";
    ModelJson::requireObject(json, model);
    return {ModelJson::string(json, "chatId", model), ModelJson::string(json, "chatName", model),
            ModelJson::string(json, "promptId", model), ModelJson::string(json, "createTime", model),
            ModelJson::string(json, "type", model)};
}
