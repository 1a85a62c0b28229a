/*
 * Sends the question in one request. The success handler drops the reply when the route's cancel
 * token has been set, and errors go to fail with the same token.
 */
#include "SingleReplyRoute.h"

#include "network/Api.h"
#include "network/Report.h"

void SingleReplyRoute::start(const ReplyRequest &request, ReplyCallbacks callbacks)
{
    const std::shared_ptr<CancelToken> token = m_cancelToken;
    Api::sendMessage(
        serviceChatBody(request), request.uid,
        [token, question = request.question, onDone = callbacks.onDone](const ChatRes &reply) {
            if (token->isCancelled())
                return;
            Report::trade(question, reply.toString());
            // A missing content becomes empty text and a missing token count becomes 0.
            onDone({reply.respContent.value_or(QString()), reply.tokens.value_or(QString()).toLongLong()});
        },
        [token, question = request.question, onError = callbacks.onError](const std::exception_ptr &error) {
            fail(token, question, onError, error);
        });
}
