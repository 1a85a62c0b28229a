#include "NetUtils.h"

#include "RC4Util.h"
#include "SM4.h"
#include "SessionNotifier.h"
#include "core/AppSettings.h"
#include "core/LanguageCode.h"
#include "core/LoginManager.h"
#include "core/Platform.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace {

NetUtils::Timeouts &currentTimeouts()
{
    static NetUtils::Timeouts timeouts;
    return timeouts;
}

const char timeoutProperty[] = "norvoTimeoutError";

// The sign-out started by a reply that asks for a new sign-in. Replies of the same kind that
// arrive while it runs wait for it instead of starting their own.
struct NeedLoginSignOut {
    bool running = false;
    QList<std::function<void()>> waiting;
};
NeedLoginSignOut &needLoginSignOut()
{
    static NeedLoginSignOut state;
    return state;
}

bool isSignOutPath(const QString &path)
{
    QString name = path;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name == QLatin1String("logOut");
}

// The text as a header value that is sent even when it is empty: Qt drops a header whose value is a
// null array, and a signed-out user has no token (a null text) yet must send "Token:" all the same.
QByteArray presentHeaderValue(const QString &text)
{
    QByteArray value = text.toUtf8();
    if (value.isNull())
        value = QByteArray("");
    return value;
}

NetException transportError(const QString &message)
{
    return NetException(message, NetErrorType::unknown);
}

} // namespace

NetUtils::Timeouts NetUtils::timeouts()
{
    return currentTimeouts();
}

void NetUtils::setTimeouts(Timeouts timeouts)
{
    currentTimeouts() = timeouts;
}

QList<QPair<QByteArray, QByteArray>> NetUtils::headers(const std::optional<QString> &token)
{
    const QString tokenValue = token ? *token : LoginManager::instance().getToken();
    return {
        {"Token", presentHeaderValue(tokenValue)},
        {"version", QByteArray(AppSettings::appVersion)},
        {"languageCode", LanguageCode::current().toUtf8()},
        {"platform", Platform::instance().operatingSystem().toUtf8()},
        {"systemVersion", Platform::instance().operatingSystemVersion().toUtf8()},
        {"Content-Type", "application/json"},
    };
}

QByteArray NetUtils::encodeBody(const nlohmann::ordered_json &args)
{
    const nlohmann::ordered_json body = args.is_null() ? nlohmann::ordered_json::object() : args;
    return RC4Util::encodeBody(QByteArray::fromStdString(body.dump()));
}

QString NetUtils::joinUrl(const QString &baseUrl, const QString &path)
{
    const QString joined = baseUrl + path;
    const qsizetype scheme = joined.indexOf(QLatin1String("://"));
    const qsizetype restStart = scheme < 0 ? 0 : scheme + 3;
    QString rest = joined.mid(restStart);
    while (rest.contains(QLatin1String("//")))
        rest.replace(QLatin1String("//"), QLatin1String("/"));
    return joined.left(restStart) + rest;
}

QNetworkRequest NetUtils::buildRequest(const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers,
                                       qsizetype bodyLength)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    request.setHeader(QNetworkRequest::ContentLengthHeader, bodyLength);
    // No cookies in either direction, and no inactivity limit: the limits are ours (watchTimeouts).
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(0);
    return request;
}

void NetUtils::askForUncompressedBody(QNetworkRequest &request)
{
    request.setRawHeader("Accept-Encoding", "identity");
}

QNetworkAccessManager *NetUtils::createClient()
{
    auto *manager = new QNetworkAccessManager;
    manager->setCookieJar(nullptr);
    return manager;
}

namespace {

// Aborts the reply for a limit that ran out; transportFailure() then names the limit.
void expire(QNetworkReply *reply, const QString &message)
{
    if (reply->isFinished())
        return;
    reply->setProperty(timeoutProperty, message);
    reply->abort();
}

} // namespace

void NetUtils::watchTimeouts(QNetworkReply *reply, Timeouts timeouts)
{
    auto *connectTimer = new QTimer(reply);
    auto *firstDataTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    firstDataTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, reply, [reply, timeouts] {
        expire(reply, QStringLiteral("Connection timed out after %1 ms").arg(timeouts.connect.count()));
    });
    QObject::connect(firstDataTimer, &QTimer::timeout, reply, [reply, timeouts] {
        expire(reply, QStringLiteral("Receive timed out after %1 ms").arg(timeouts.firstData.count()));
    });
    QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, [connectTimer, firstDataTimer] {
        if (!connectTimer->isActive())
            return;
        connectTimer->stop();
        firstDataTimer->start();
    });
    const auto dataArrived = [connectTimer, firstDataTimer] {
        connectTimer->stop();
        firstDataTimer->stop();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, firstDataTimer, dataArrived);
    QObject::connect(reply, &QNetworkReply::finished, firstDataTimer, dataArrived);
    connectTimer->setInterval(timeouts.connect);
    firstDataTimer->setInterval(timeouts.firstData);
    connectTimer->start();
}

QTimer *NetUtils::watchFragments(QNetworkReply *reply, std::chrono::milliseconds limit)
{
    auto *fragmentTimer = new QTimer(reply);
    fragmentTimer->setSingleShot(true);
    fragmentTimer->setInterval(limit);
    QObject::connect(fragmentTimer, &QTimer::timeout, reply, [reply, limit] {
        expire(reply, QStringLiteral("No reply text for %1 ms").arg(limit.count()));
    });
    QObject::connect(reply, &QNetworkReply::requestSent, fragmentTimer, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QNetworkReply::finished, fragmentTimer, &QTimer::stop);
    return fragmentTimer;
}

std::optional<QString> NetUtils::timeoutError(const QNetworkReply *reply)
{
    const QVariant message = reply->property(timeoutProperty);
    if (!message.isValid())
        return std::nullopt;
    return message.toString();
}

bool NetUtils::hasSuccessStatus(const QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
}

std::optional<QString> NetUtils::transportFailure(const QNetworkReply *reply)
{
    if (const auto timeout = timeoutError(reply))
        return timeout;
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    if (!hasSuccessStatus(reply))
        return QStringLiteral("HTTP status %1").arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    return std::nullopt;
}

void NetUtils::requestMap(const QString &path, const nlohmann::ordered_json &args, PayloadDone done,
                          const QString &host, std::optional<QString> token)
{
    requestOutcome(
        path, args, [done = std::move(done)](Outcome outcome) { done(std::move(outcome.payload), outcome.error); },
        host, std::move(token));
}

void NetUtils::requestOutcome(const QString &path, const nlohmann::ordered_json &args,
                              std::function<void(Outcome)> done, const QString &host, std::optional<QString> token)
{
    // Everything the request depends on is read now.
    const auto requestHeaders = headers(token);
    const QString baseUrl = host.isEmpty() ? AppSettings::serviceBaseUrl() : host;
    const QByteArray body = encodeBody(args);
    const Timeouts limits = timeouts();

    QNetworkAccessManager *client = createClient();
    QNetworkReply *reply = client->post(buildRequest(joinUrl(baseUrl, path), requestHeaders, body.size()), body);
    watchTimeouts(reply, limits);
    QObject::connect(reply, &QNetworkReply::finished, client, [client, reply, done = std::move(done)] {
        reply->deleteLater();
        client->deleteLater();

        Outcome outcome;
        if (const auto failure = transportFailure(reply)) {
            outcome.error = std::make_exception_ptr(transportError(*failure));
        } else {
            try {
                outcome.payload = decodeEnvelope(reply->readAll());
            } catch (const NetException &exception) {
                outcome.error = std::current_exception();
                outcome.needLogin = exception.code() == NetErrorType::needLogin;
            } catch (...) {
                outcome.error = std::current_exception();
            }
        }
        done(std::move(outcome));
    });
}

void NetUtils::requestPayload(const QString &path, nlohmann::ordered_json args, const QString &host,
                              std::function<void(std::optional<nlohmann::json>)> done)
{
    // The session this request speaks for: the token its header carries.
    const QString sentToken = LoginManager::instance().getToken();
    requestOutcome(
        path, args,
        [path, sentToken, done = std::move(done)](Outcome outcome) {
            if (outcome.payload) {
                done(std::move(outcome.payload));
                return;
            }
            // Every failure is no result. The answer to the sign-out request itself is ignored:
            // no second sign-out.
            if (outcome.needLogin && !isSignOutPath(path)) {
                signOutForNeedLogin(sentToken, [done] { done(std::nullopt); });
                return;
            }
            done(std::nullopt);
        },
        host, std::nullopt);
}

void NetUtils::signOutForNeedLogin(const QString &sentToken, std::function<void()> afterSignOut)
{
    NeedLoginSignOut &state = needLoginSignOut();
    if (!state.running && sentToken != LoginManager::instance().getToken()) {
        // The session this request spoke for has already ended (an earlier refusal or the user
        // signed out, or someone signed in since): no second sign-out, no second sign-in screen.
        afterSignOut();
        return;
    }
    state.waiting.append(std::move(afterSignOut));
    if (state.running)
        return; // the running sign-out answers this request too
    state.running = true;
    LoginManager::instance().logOut([] {
        NeedLoginSignOut &state = needLoginSignOut();
        const QList<std::function<void()>> waiting = std::exchange(state.waiting, {});
        state.running = false;
        emit SessionNotifier::instance().loginRequired();
        for (const auto &callback : waiting)
            callback();
    });
}
