#include "ModelJson.h"

namespace ModelJson {

void requireObject(const nlohmann::json &json, const char *model)
{
    if (!json.is_object())
        throw ModelReadError(std::string(model) + ": the reply is not a JSON object");
}

std::optional<QString> optionalString(const nlohmann::json &object, const char *key, const char *model)
{
    requireObject(object, model);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw ModelReadError(std::string(model) + ": \"" + key + "\" is " + it->type_name()
                             + ", not a string");
    return QString::fromStdString(it->get_ref<const std::string &>());
}

QString string(const nlohmann::json &object, const char *key, const char *model)
{
    // The default is the empty text, not a null one: stores write a null text as SQL NULL.
    return optionalString(object, key, model).value_or(QString(QLatin1String("")));
}

void checkString(const nlohmann::json &object, const char *key, const char *model)
{
    optionalString(object, key, model);
}

std::optional<qint64> optionalInteger(const nlohmann::json &object, const char *key, const char *model)
{
    requireObject(object, model);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer())
        throw ModelReadError(std::string(model) + ": \"" + key + "\" is " + it->type_name()
                             + ", not an integer");
    return it->get<qint64>();
}

} // namespace ModelJson
