#include "PromptInfo.h"

#include "ModelJson.h"

PromptInfo PromptInfo::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "PromptInfo";
    ModelJson::requireObject(json, model);
    return {ModelJson::string(json, "promptId", model),   ModelJson::string(json, "promptTitle", model),
            ModelJson::string(json, "promptDesc", model), ModelJson::string(json, "promptNum", model),
            ModelJson::string(json, "promptContent", model), ModelJson::string(json, "type", model),
            ModelJson::string(json, "isUsed", model)};
}
