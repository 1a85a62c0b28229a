/*
 * Turns a context entry into its JSON object for the request, or into braced text without
 * escaping.
 */
#include "NorvoMessage.h"

nlohmann::ordered_json NorvoMessage::toJson() const
{
    nlohmann::ordered_json json;
    json["role"] = role.toStdString();
    json["content"] = content.toStdString();
    return json;
}

QString NorvoMessage::toString() const
{
    return QLatin1Char('{') + role + QLatin1Char(',') + content + QLatin1Char('}');
}
