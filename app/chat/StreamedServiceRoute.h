#pragma once

#include "ReplyRoute.h"

// The service relays the reply as a stream of records (/stream/chat); the end record brings the
// token count of the tips line.
class StreamedServiceRoute : public ReplyRoute {
public:
    void start(const ReplyRequest &request, ReplyCallbacks callbacks) override;
};
