#pragma once

#include "network/models/AppConfig.h"

#include <QString>
#include <optional>

// The three ways a question reaches the model, chosen afresh at every send.
enum class ChatRoute {
    direct,      // the user's own OpenAI key, straight to the OpenAI API
    singleReply, // the service answers once with the whole reply
    streamed,    // the service relays the reply as a stream of records
};

// The own key wins; otherwise the service configuration decides, streamed when it says nothing.
inline ChatRoute chooseChatRoute(const QString &ownKey, const std::optional<AppConfig> &config)
{
    if (!ownKey.isEmpty())
        return ChatRoute::direct;
    if (config && config->useStream == QStringLiteral("1"))
        return ChatRoute::singleReply;
    return ChatRoute::streamed;
}
