#pragma once

#include <QString>
#include <optional>

// Reply of "appConfig": the service configuration kept for the life of the process.
struct AppConfig {
    std::optional<QString> useStream; // "1" selects the single-reply chat route
};
