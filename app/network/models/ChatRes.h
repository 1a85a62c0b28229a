#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Payload of a single chat reply. Every member is text or null.
struct ChatRes {
    std::optional<QString> respContent; // the reply text
    std::optional<QString> tokens;      // the tokens the reply used
    std::optional<QString> reqId;       // the service's id of the exchange
    std::optional<QString> msgCard;     // carried into the analytics event only

    static ChatRes fromJson(const nlohmann::json &json); // throws ModelReadError
    // "{respContent: …, tokens: …, reqId: …, msgCard: …}", a null member written as null.
    QString toString() const;
};
