#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Reply of "appConfig": the service configuration kept for the life of the process.
struct AppConfig {
    std::optional<QString> useStream; // "1" selects the single-reply chat route

    // "supportPlus", "useDirect", "examine" and "msgCard" must be strings when present but are not
    // kept. Throws ModelReadError.
    static AppConfig fromJson(const nlohmann::json &json);
};
