/*
 * Holds what every route shares: choosing a route by kind, the service request body, and failure
 * and stream handling tied to the route's cancel token. Each stream handler holds its own copy of
 * the shared token, so after cancel() fragments, ends and errors are all dropped. A failure is
 * logged with its question before the caller's onError.
 */
#include "ReplyRoute.h"

#include "DirectRoute.h"
#include "SingleReplyRoute.h"
#include "StreamedServiceRoute.h"

#include "network/NetException.h"
#include "network/Report.h"

namespace {

QString failureText(const std::exception_ptr &error)
{
    // Rethrowing recovers the error's type. A NetException gives its own message or else its
    // toString, another std::exception its what() read as UTF-8, and anything else a fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const NetException &netError) {
        return netError.message().value_or(netError.toString());
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

std::unique_ptr<ReplyRoute> ReplyRoute::of(ChatRoute route)
{
    switch (route) {
    case ChatRoute::direct:
        return std::make_unique<DirectRoute>();
    case ChatRoute::singleReply:
        return std::make_unique<SingleReplyRoute>();
    case ChatRoute::streamed:
        // streamed leaves the switch and shares the final return, which also covers any value
        // outside the enum.
        break;
    }
    return std::make_unique<StreamedServiceRoute>();
}

nlohmann::ordered_json ReplyRoute::serviceChatBody(const ReplyRequest &request)
{
    nlohmann::ordered_json body;
    body["selectRole"] = request.chatName.toStdString();
    body["uid"] = request.uid.toStdString();
    body["messages"] = request.messages;
    // The limit is sent as the string the request holds, not as a number.
    body["maxTokens"] = request.maxTokens.toStdString();
    return body;
}

void ReplyRoute::fail(const std::shared_ptr<CancelToken> &token, const QString &question,
                      const std::function<void(const std::exception_ptr &)> &onError, const std::exception_ptr &error)
{
    // A cancelled exchange is neither logged nor handed on.
    if (token->isCancelled())
        return;
    Report::trade(question, QStringLiteral("error1"), failureText(error));
    onError(error);
}

NetUtils::StreamHandlers ReplyRoute::streamHandlers(const QString &question, ReplyCallbacks callbacks,
                                                    bool reportsTokens) const
{
    const std::shared_ptr<CancelToken> token = m_cancelToken;
    NetUtils::StreamHandlers handlers;
    handlers.onFragment = [token, onFragment = callbacks.onFragment](const QString &fragment) {
        if (!token->isCancelled())
            onFragment(fragment);
    };
    handlers.onDone = [token, onDone = callbacks.onDone, reportsTokens](qint64 tokens) {
        if (!token->isCancelled())
            onDone({std::nullopt, reportsTokens ? std::optional<qint64>(tokens) : std::nullopt});
    };
    handlers.onError = [token, question, onError = callbacks.onError](std::exception_ptr error) {
        // The cancel check is left to fail, which applies it to errors from any route.
        fail(token, question, onError, error);
    };
    return handlers;
}
