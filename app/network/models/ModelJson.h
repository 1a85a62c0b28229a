#pragma once

#include "ModelReadError.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Strict readers shared by the reply models. A key that is absent or null takes the default; a key
// present with another JSON type makes the whole reply unreadable (ModelReadError).
namespace ModelJson {

// The payload itself must be an object.
void requireObject(const nlohmann::json &json, const char *model);

// A string field: "" (an empty, not a null, text) when absent or null.
QString string(const nlohmann::json &object, const char *key, const char *model);
// A string field that has no default: none when absent or null.
std::optional<QString> optionalString(const nlohmann::json &object, const char *key, const char *model);
// A key that must be a string (or absent/null) but whose value is not kept.
void checkString(const nlohmann::json &object, const char *key, const char *model);
// An integer field: none when absent or null; a number with a fraction is another type.
std::optional<qint64> optionalInteger(const nlohmann::json &object, const char *key, const char *model);

// A list of objects, each read with Element::fromJson. Absent or null gives an empty list unless
// `required`, in which case the reply is unreadable.
template<typename Element>
QList<Element> objectList(const nlohmann::json &object, const char *key, const char *model, bool required)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required)
            throw ModelReadError(std::string(model) + ": required key \"" + key + "\" is missing");
        return {};
    }
    if (!it->is_array())
        throw ModelReadError(std::string(model) + ": \"" + key + "\" is not a list");
    QList<Element> elements;
    elements.reserve(static_cast<qsizetype>(it->size()));
    for (const nlohmann::json &element : *it)
        elements.append(Element::fromJson(element));
    return elements;
}

} // namespace ModelJson
