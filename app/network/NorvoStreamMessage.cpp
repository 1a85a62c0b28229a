#include "NorvoStreamMessage.h"

#include "network/models/ModelJson.h"

namespace {

// The object under `key`: none when absent or null; unreadable when another type.
const nlohmann::json *optionalObject(const nlohmann::json &object, const char *key, const char *model)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    if (!it->is_object())
        throw ModelReadError(std::string(model) + ": \"" + key + "\" is not an object");
    return &*it;
}

} // namespace

StreamChoicesDetail StreamChoicesDetail::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "StreamChoicesDetail";
    ModelJson::checkString(json, "role", model);
    return {ModelJson::optionalString(json, "content", model)};
}

StreamChoices StreamChoices::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "StreamChoices";
    ModelJson::requireObject(json, model);
    const nlohmann::json *delta = optionalObject(json, "delta", model);
    if (!delta)
        throw ModelReadError("StreamChoices: required key \"delta\" is missing");
    ModelJson::optionalInteger(json, "index", model);
    ModelJson::checkString(json, "finish_reason", model);
    return {StreamChoicesDetail::fromJson(*delta)};
}

NorvoStreamMessage NorvoStreamMessage::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "NorvoStreamMessage";
    ModelJson::checkString(json, "id", model);
    ModelJson::checkString(json, "model", model);
    return {ModelJson::objectList<StreamChoices>(json, "choices", model, true)};
}

std::optional<QString> NorvoStreamMessage::fragment() const
{
    if (choices.isEmpty())
        return std::nullopt;
    return choices.first().delta.content;
}

NorvoStreamMessageWarp NorvoStreamMessageWarp::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "NorvoStreamMessageWarp";
    ModelJson::requireObject(json, model);
    NorvoStreamMessageWarp warp;
    if (const nlohmann::json *end = optionalObject(json, "norvo_e", model))
        warp.norvoE = NorvoE{ModelJson::optionalInteger(*end, "tokens", "NorvoE")};
    if (const nlohmann::json *error = optionalObject(json, "norvo_d", model)) {
        ModelJson::optionalInteger(*error, "code", "NorvoD");
        warp.norvoD = NorvoD{ModelJson::optionalString(*error, "msg", "NorvoD")};
    }
    return warp;
}
