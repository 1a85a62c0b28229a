#include "UserInfoModel.h"

#include "ModelJson.h"

UserInfoModel UserInfoModel::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "UserInfoModel";
    ModelJson::requireObject(json, model);
    return {ModelJson::string(json, "leftToken", model), ModelJson::string(json, "netEmail", model),
            ModelJson::string(json, "userBindAppKey", model), ModelJson::string(json, "userName", model),
            ModelJson::string(json, "tokenUseType", model)};
}
