#include "ChatRes.h"

#include "ModelJson.h"

ChatRes ChatRes::fromJson(const nlohmann::json &json)
{
    constexpr const char *model = "ChatRes";
    ModelJson::requireObject(json, model);
    return {ModelJson::optionalString(json, "respContent", model), ModelJson::optionalString(json, "tokens", model),
            ModelJson::optionalString(json, "reqId", model), ModelJson::optionalString(json, "msgCard", model)};
}

QString ChatRes::toString() const
{
    const auto text = [](const std::optional<QString> &value) { return value.value_or(QStringLiteral("null")); };
    return QStringLiteral("{respContent: %1, tokens: %2, reqId: %3, msgCard: %4}")
        .arg(text(respContent), text(tokens), text(reqId), text(msgCard));
}
