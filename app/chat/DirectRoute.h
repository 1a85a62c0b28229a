#pragma once

#include "ReplyRoute.h"

// The user's own key, straight to the OpenAI-compatible server in use, with the chat's model and
// temperature; its replies carry no tips line.
class DirectRoute : public ReplyRoute {
public:
    void start(const ReplyRequest &request, ReplyCallbacks callbacks) override;
};
