#pragma once

#include "NetException.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class CancelToken;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

// The exchange with the Norvo service: identifying headers, an RC4-enciphered JSON body, and a
// JSON envelope whose payload is SM4-enciphered hexadecimal text. Everything runs on the UI thread.
class NetUtils {
public:
    // Delivered once, later on the UI thread: the payload object, or the error (a NetException, or
    // a ReplyDecodeError when the reply could not be decoded). Exactly one of the two is set.
    using PayloadDone = std::function<void(std::optional<nlohmann::json> payload, std::exception_ptr error)>;

    struct Timeouts {
        std::chrono::milliseconds connect{30000};   // from the start until the request has been sent
        std::chrono::milliseconds firstData{30000}; // from then until the first reply data; for a
                                                    // streamed reply, until each next fragment
        std::chrono::milliseconds direct{60000};    // the direct route's connect and fragment limit
    };
    static Timeouts timeouts();
    // Tests shorten the limits; they apply to requests started afterwards.
    static void setTimeouts(Timeouts timeouts);

    // One POST of `args` to `path`. `host` replaces the service base address when not empty;
    // `token` replaces the stored token. Headers and token are read now, not when the request
    // leaves.
    static void requestMap(const QString &path, const nlohmann::ordered_json &args, PayloadDone done,
                           const QString &host = {}, std::optional<QString> token = std::nullopt);

    // requestMap, with the payload read by `fromJson`; every failure is no result. When the
    // service says that sign-in is needed, the user is signed out first and
    // SessionNotifier::loginRequired() is emitted (except for the sign-out request itself, and
    // only once for several requests of the same session).
    template<typename Model>
    static void request(Model (*fromJson)(const nlohmann::json &), const QString &path,
                        nlohmann::ordered_json args, std::function<void(std::optional<Model>)> done,
                        const QString &host = {})
    {
        requestPayload(path, std::move(args), host,
                       [fromJson, done = std::move(done)](std::optional<nlohmann::json> payload) {
                           std::optional<Model> model;
                           if (payload) {
                               try {
                                   model = fromJson(*payload);
                               } catch (const std::exception &) {
                                   // An unreadable reply is no result for the caller.
                               }
                           }
                           done(std::move(model));
                       });
    }

    // The callbacks of a streamed reply, all later on the UI thread: fragments in arrival order,
    // then at most one of done (with the tokens the reply used, 0 when unknown) or error.
    struct StreamHandlers {
        std::function<void(const QString &fragment)> onFragment;
        std::function<void(std::exception_ptr error)> onError;
        std::function<void(qint64 tokens)> onDone;
    };

    // The streamed chat: POSTs `body` to /stream/chat at the root of the service's host with
    // `Token` = uid, and reads the reply records as they arrive. Cancelling the token aborts the
    // exchange; the error handler then receives the cancellation.
    static void sendMessageStream(const nlohmann::ordered_json &body, const QString &uid, StreamHandlers handlers,
                                  const std::shared_ptr<CancelToken> &cancelToken);

    // The pieces below are shared with the streamed chat request.

    // The identifying headers in sending order (Token, version, languageCode, platform,
    // systemVersion, Content-Type). `token` absent means LoginManager::getToken().
    static QList<QPair<QByteArray, QByteArray>> headers(const std::optional<QString> &token = std::nullopt);
    // The JSON text of `args` ("{}" when empty), as UTF-8, enciphered with a fresh RC4 keystream.
    static QByteArray encodeBody(const nlohmann::ordered_json &args);
    // The path appended to the base address, then every "//" after the scheme's "://" reduced to "/".
    static QString joinUrl(const QString &baseUrl, const QString &path);
    // A POST request for `url` carrying `headers` and the length of a body of `bodyLength` bytes.
    static QNetworkRequest buildRequest(const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers,
                                        qsizetype bodyLength);
    // Streamed replies are asked for uncompressed: a compressing server or proxy holds small records in
    // its compressor until a buffer fills, so a slowly paced reply would show nothing for a long time.
    static void askForUncompressedBody(QNetworkRequest &request);
    // The client of one request: a new manager with no cookie jar and no proxy of its own.
    static QNetworkAccessManager *createClient();
    // Arms the connect and first-data limits on `reply`: when one expires the reply is aborted and
    // timeoutError(reply) tells which limit it was.
    static void watchTimeouts(QNetworkReply *reply, Timeouts timeouts);
    static std::optional<QString> timeoutError(const QNetworkReply *reply);
    // The receive limit of a streamed reply: from the moment the request has been sent, and again
    // from every fragment. Bytes without text (keep-alive comments, blank lines, a page that is no
    // stream) do not restart it, so a reply that stops giving text ends as a time-out instead of
    // keeping the chat waiting. Restart the returned timer on each fragment.
    static QTimer *watchFragments(QNetworkReply *reply, std::chrono::milliseconds limit);
    // Why a finished reply failed as a transfer (a time-out, a network error, an HTTP status
    // outside 200 to 299), or none when it succeeded.
    static std::optional<QString> transportFailure(const QNetworkReply *reply);
    static bool hasSuccessStatus(const QNetworkReply *reply);

    // Decodes a reply envelope. Returns the payload object; throws NetException for the codes
    // other than 200 and ReplyDecodeError for anything malformed.
    static nlohmann::json decodeEnvelope(const QByteArray &body);

private:
    // What a request ended with: as PayloadDone, and whether the error is the service's "sign in
    // again", told where the error is made so that no one rethrows it to ask.
    struct Outcome {
        std::optional<nlohmann::json> payload;
        std::exception_ptr error;
        bool needLogin = false;
    };
    static void requestOutcome(const QString &path, const nlohmann::ordered_json &args,
                               std::function<void(Outcome)> done, const QString &host,
                               std::optional<QString> token);
    static void requestPayload(const QString &path, nlohmann::ordered_json args, const QString &host,
                               std::function<void(std::optional<nlohmann::json>)> done);
    // Signs out once for any number of refusals of one session: refusals that arrive while the
    // sign-out runs wait for it, and refusals of a session that has already ended start none.
    static void signOutForNeedLogin(const QString &sentToken, std::function<void()> afterSignOut);
};
