#include "BaseModel.h"

#include "ModelJson.h"

BaseModel BaseModel::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "BaseModel";
    ModelJson::requireObject(json, model);
    return {ModelJson::string(json, "respCode", model), ModelJson::string(json, "respMsg", model),
            ModelJson::string(json, "userId", model)};
}
