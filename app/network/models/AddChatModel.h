#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Reply of /addChat. "chatId" must be a string when present but is not kept.
struct AddChatModel {
    QString respCode;
    QString respMsg;

    static AddChatModel fromJson(const nlohmann::json &json); // throws ModelReadError
};
