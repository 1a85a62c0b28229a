#include "CommunityPromptInfoModel.h"

#include "ModelJson.h"

CommunityPromptInfoModel CommunityPromptInfoModel::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "CommunityPromptInfoModel";
    ModelJson::requireObject(json, model);
    return {ModelJson::objectList<PromptInfo>(json, "promptList", model, true)};
}
