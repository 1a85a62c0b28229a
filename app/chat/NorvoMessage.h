#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// One entry of the context sent to the model, in the chat-completions convention.
struct NorvoMessage {
    QString role; // "system", "user" or "assistant"
    QString content;

    // {"role": …, "content": …}, in that order.
    nlohmann::ordered_json toJson() const;
    // "{" + role + "," + content + "}"
    QString toString() const;

    bool operator==(const NorvoMessage &) const = default;
};
