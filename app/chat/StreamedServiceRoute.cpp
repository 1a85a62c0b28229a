/*
 * Starts the streamed service request with the handlers from streamHandlers and the route's cancel
 * token.
 */
#include "StreamedServiceRoute.h"

void StreamedServiceRoute::start(const ReplyRequest &request, ReplyCallbacks callbacks)
{
    NetUtils::sendMessageStream(serviceChatBody(request), request.uid,
                                streamHandlers(request.question, std::move(callbacks), true), m_cancelToken);
}
