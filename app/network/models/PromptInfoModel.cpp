#include "PromptInfoModel.h"

#include "ModelJson.h"

PromptInfoModel PromptInfoModel::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "PromptInfoModel";
    ModelJson::requireObject(json, model);
    PromptInfoModel reply;
    reply.promptList = ModelJson::objectList<PromptInfo>(json, "promptList", model, true);
    reply.timestamp = ModelJson::string(json, "timestamp", model);
    return reply;
}
