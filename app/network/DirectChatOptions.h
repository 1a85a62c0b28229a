#pragma once

#include <QString>
#include <optional>

// What one chat asks of the OpenAI-compatible server on the own-key route. A chat that never
// changed them sends exactly the default request: the fixed model and no temperature.
struct DirectChatOptions {
    static constexpr char defaultModel[] = "gpt-3.5-turbo";
    static constexpr double minTemperature = 0;
    static constexpr double maxTemperature = 2;

    QString model = QString::fromLatin1(defaultModel);
    std::optional<double> temperature; // none: the server's default

    bool isDefault() const { return model == QLatin1String(defaultModel) && !temperature; }
    bool operator==(const DirectChatOptions &other) const = default;
};
