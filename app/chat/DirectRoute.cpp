/*
 * Starts a reply by passing the request's context, token limit, own key and options to a streaming
 * API call, which the route's token can cancel.
 */
#include "DirectRoute.h"

#include "network/Api.h"

void DirectRoute::start(const ReplyRequest &request, ReplyCallbacks callbacks)
{
    Api::sendMessageOriginStream(request.messages, request.maxTokens.toInt(), request.ownKey, request.options,
                                 streamHandlers(request.question, std::move(callbacks), false), m_cancelToken);
}
