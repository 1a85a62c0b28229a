#include "AppConfig.h"

#include "ModelJson.h"

AppConfig AppConfig::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "AppConfig";
    ModelJson::requireObject(json, model);
    AppConfig config;
    config.useStream = ModelJson::optionalString(json, "useStream", model);
    for (const char *checked : {"supportPlus", "useDirect", "examine", "msgCard"})
        ModelJson::checkString(json, checked, model);
    return config;
}
