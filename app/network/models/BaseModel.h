#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// The generic reply of the service: "1" in respCode means the operation succeeded.
struct BaseModel {
    QString respCode;
    QString respMsg; // shown to the user when not empty
    QString userId;  // filled by sign-in, registration and password reset

    static BaseModel fromJson(const nlohmann::json &json); // throws ModelReadError
};
