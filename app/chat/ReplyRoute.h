#pragma once

#include "ChatRoute.h"
#include "network/CancelToken.h"
#include "network/DirectChatOptions.h"
#include "network/NetUtils.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

// What one question sends: the question, the context it ends and the chat's settings. Each route
// takes the parts it needs.
struct ReplyRequest {
    QString question;
    nlohmann::ordered_json messages; // the context, oldest first, the question last
    QString uid;                     // the signed-in user, also the session token
    QString chatName;
    QString maxTokens;
    QString ownKey;            // the direct route's key
    DirectChatOptions options; // the direct route's model and temperature
};

// How a route reports the reply, on the UI thread. A streamed route hands each piece to
// onFragment as it arrives and then calls onDone without text; a route that answers at once calls
// onDone with the whole reply. One of onDone and onError ends the exchange; after cancel() no
// callback runs.
struct ReplyCallbacks {
    struct End {
        std::optional<QString> wholeText; // the reply of a route that answers at once
        std::optional<qint64> tokens;     // the count for the tips line; none: the route gives no tips
    };
    std::function<void(const QString &fragment)> onFragment;
    std::function<void(const End &end)> onDone;
    std::function<void(const std::exception_ptr &error)> onError;
};

// One way a question reaches the model: it sends the request, reports what comes back and logs
// the outcome with the service's report. What the screen shows is the controller's decision.
class ReplyRoute {
public:
    // A new route of that kind, not started.
    static std::unique_ptr<ReplyRoute> of(ChatRoute route);

    virtual ~ReplyRoute() = default;
    virtual void start(const ReplyRequest &request, ReplyCallbacks callbacks) = 0;
    // Ends the exchange: the transfer stops and no callback runs any more.
    void cancel() { m_cancelToken->cancel(); }

protected:
    // The service's chat request body (both service routes): role, user, context, token limit.
    static nlohmann::ordered_json serviceChatBody(const ReplyRequest &request);
    // The stream callbacks of a streamed route, silent once cancelled. `reportsTokens`: the end's
    // token count goes to the tips line.
    NetUtils::StreamHandlers streamHandlers(const QString &question, ReplyCallbacks callbacks, bool reportsTokens) const;
    // Logs a failed exchange with the service's report, then hands the error on (unless cancelled).
    static void fail(const std::shared_ptr<CancelToken> &token, const QString &question,
                     const std::function<void(const std::exception_ptr &)> &onError, const std::exception_ptr &error);

    const std::shared_ptr<CancelToken> m_cancelToken = CancelToken::create();
};
