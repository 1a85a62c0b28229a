#pragma once

#include "ReplyRoute.h"

// The service answers once with the whole reply and its token count.
class SingleReplyRoute : public ReplyRoute {
public:
    void start(const ReplyRequest &request, ReplyCallbacks callbacks) override;
};
