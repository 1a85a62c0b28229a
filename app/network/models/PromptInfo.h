#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// A prompt as the service sends it in both prompt lists, and as the prompt store hands it out.
struct PromptInfo {
    QString promptId;
    QString promptTitle;
    QString promptDesc;    // welcome text of an empty chat
    QString promptNum;     // a number, held as text
    QString promptContent; // sent as the system message
    QString type;          // kind of change in synchronisation replies: "0", "1" or "2"
    QString isUsed;        // community prompts: "1" once the user has taken the prompt over

    static PromptInfo fromJson(const nlohmann::json &json); // throws ModelReadError
};
