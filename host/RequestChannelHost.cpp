#include "RequestChannelHost.h"

#include "CurlTransfer.h"
#include "ProxyText.h"
#include "channel/ChannelValue.h"
#include "channel/NativeChannel.h"
#include "network/NetUtils.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <utility>

namespace {

constexpr std::size_t maxErrorBody = 64 * 1024;
constexpr qsizetype maxErrorMessage = 500;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

bool isSuccessStatus(long status)
{
    return status >= 200 && status <= 299;
}

// The server's own message from an error body: OpenAI's {"error": {"message": ...}}, else the
// body text itself, on one line and shortened.
QString errorMessageFromBody(const std::string &body)
{
    const QByteArray bytes(body.data(), qsizetype(body.size()));
    QString message;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject()) {
        const QJsonValue error = document.object().value(QStringLiteral("error"));
        if (error.isObject())
            message = error.toObject().value(QStringLiteral("message")).toString();
        else if (error.isString())
            message = error.toString();
        if (message.isEmpty())
            message = document.object().value(QStringLiteral("message")).toString();
    }
    if (message.isEmpty())
        message = QString::fromUtf8(bytes);
    message = message.simplified();
    if (message.size() > maxErrorMessage)
        message = message.left(maxErrorMessage) + QStringLiteral("…");
    return message;
}

// The pieces of one transfer that the UI thread has not handled yet, at most `limit`: the
// transfer waits for the app to read, so a fast server never floods the app's event queue. Each
// turn of the app's event loop then handles a bounded part of the reply, and the window draws
// between two turns.
class PieceBacklog {
public:
    static constexpr int limit = 4;

    // Waits for room; false when the job was stopped meanwhile.
    bool reserve(const std::atomic<bool> &stop)
    {
        std::unique_lock lock(m_mutex);
        while (m_waiting >= limit && !stop)
            m_room.wait_for(lock, std::chrono::milliseconds(50));
        if (stop)
            return false;
        ++m_waiting;
        return true;
    }

    void release()
    {
        std::lock_guard lock(m_mutex);
        --m_waiting;
        m_room.notify_all();
    }

    // Releases the room of one piece once the UI thread has handled what was posted before.
    static void releaseAfterPosted(const std::shared_ptr<PieceBacklog> &backlog)
    {
        QObject *uiThreadObject = QCoreApplication::instance();
        if (!uiThreadObject) {
            backlog->release();
            return;
        }
        QMetaObject::invokeMethod(uiThreadObject, [backlog] { backlog->release(); }, Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_room;
    int m_waiting = 0;
};

} // namespace

RequestChannelHost::RequestChannelHost(ChannelMessenger &messenger, QString openAiBaseUrl, ProxyReader readProxy)
    : m_messenger(&messenger)
    , m_openAiBaseUrl(std::move(openAiBaseUrl))
    , m_readProxy(std::move(readProxy))
{
    // The event channel first, so that a listener can exist before the first method call.
    messenger.setStreamHandler(
        QString::fromLatin1(NativeChannel::eventChannelName),
        [this](const QVariant &, std::shared_ptr<EventSink> sink) {
            std::lock_guard lock(m_sinkMutex);
            m_sink = std::move(sink); // any earlier sink is dropped here
        },
        [this](const QVariant &) {
            std::lock_guard lock(m_sinkMutex);
            m_sink.reset();
        });
    messenger.setMethodCallHandler(QString::fromLatin1(NativeChannel::methodChannelName),
                                   [this](const QString &method, const QVariant &arguments, const MethodReply &reply) {
                                       handleMethodCall(method, arguments, reply);
                                   });
}

RequestChannelHost::~RequestChannelHost()
{
    if (m_messenger) {
        m_messenger->setMethodCallHandler(QString::fromLatin1(NativeChannel::methodChannelName), {});
        m_messenger->setStreamHandler(QString::fromLatin1(NativeChannel::eventChannelName), {}, {});
    }
    std::list<std::shared_ptr<Job>> jobs;
    {
        std::lock_guard sinkLock(m_sinkMutex);
        std::lock_guard jobsLock(m_jobsMutex);
        for (const auto &job : m_jobs)
            job->stop = true;
        jobs.swap(m_jobs);
        m_sink.reset();
    }
    for (const auto &job : jobs) {
        if (job->thread.joinable())
            job->thread.join();
    }
}

int RequestChannelHost::runningTransfers() const
{
    std::lock_guard lock(m_jobsMutex);
    int running = 0;
    for (const auto &job : m_jobs)
        running += job->finished ? 0 : 1;
    return running;
}

void RequestChannelHost::handleMethodCall(const QString &method, const QVariant &arguments, const MethodReply &reply)
{
    if (method == QLatin1String("cancelStreamRequest")) {
        std::fputs("cancelStreamRequest\n", stdout);
        std::fflush(stdout);
        // Unlike a bare acknowledgement, the running stream really ends: the user asked to stop
        // the reply, and tokens of an own key must stop being spent.
        stopStreamJobs();
    } else if (method == QLatin1String("getProxy")) {
        reply.success(QString::fromStdString(m_readProxy()));
    } else if (method == QLatin1String("sendStreamRequest")) {
        startStreamJob(arguments.toMap());
    } else if (method == QLatin1String("sendRequest")) {
        startRequest(arguments.toMap(), reply);
    } else {
        reply.notImplemented();
    }
}

void RequestChannelHost::startRequest(const QVariantMap &arguments, const MethodReply &reply)
{
    CurlTransfer::Request request;
    request.url = utf8(arguments.value(QStringLiteral("url")).toString());
    request.isGet = arguments.value(QStringLiteral("get")).toBool();
    if (!request.isGet)
        request.body = utf8(arguments.value(QStringLiteral("requestData")).toString());
    // One line per entry, in the map's order as the app gave it.
    for (const auto &[name, value] : ChannelValue::entries(arguments.value(QStringLiteral("headers"))))
        request.headerLines.push_back(utf8(name) + ": " + utf8(value.toString()));
    request.proxy = ProxyText::forUrl(m_readProxy(), request.url);

    startJob(false, [request = std::move(request), reply](const Job &job) {
        std::string body;
        const CurlTransfer::Result result = CurlTransfer::perform(
            request,
            [&body](std::string_view piece, long) {
                body.append(piece);
                return true;
            },
            &job.stop);
        if (result.completed) {
            // Any HTTP status counts as a completed transfer; its body is the answer.
            reply.success(QVariantMap{
                {QStringLiteral("state"), QStringLiteral("1")},
                {QStringLiteral("data"), QString::fromUtf8(body.data(), qsizetype(body.size()))},
            });
        } else {
            reply.success(QVariantMap{
                {QStringLiteral("state"), QStringLiteral("0")},
                {QStringLiteral("errorCode"), QStringLiteral("400")},
                {QStringLiteral("data"), QString::fromStdString(result.error)},
            });
        }
    });
}

void RequestChannelHost::startStreamJob(const QVariantMap &arguments)
{
    // The app names the address when the user chose another OpenAI-compatible server; the build
    // setting's is joined as the app joins its addresses, so a base ending in "/" gives no "//".
    const QString chosenUrl = arguments.value(QStringLiteral("url")).toString();
    std::string url = utf8(chosenUrl.isEmpty() ? NetUtils::joinUrl(m_openAiBaseUrl, QStringLiteral("/v1/chat/completions"))
                                               : chosenUrl);
    std::string apiKey = utf8(arguments.value(QStringLiteral("apiKey")).toString());
    std::string body = utf8(arguments.value(QStringLiteral("requestData")).toString());
    std::string proxy = ProxyText::forUrl(m_readProxy(), url);
    // The job reports to the listener of the exchange that started it: a later exchange has its
    // own listener, which must not hear this job's pieces or its end.
    std::shared_ptr<EventSink> sink;
    {
        std::lock_guard lock(m_sinkMutex);
        sink = m_sink;
    }
    startJob(true, [this, url = std::move(url), apiKey = std::move(apiKey), body = std::move(body),
                    proxy = std::move(proxy), sink = std::move(sink)](const Job &job) {
        runStreamJob(job, sink, url, apiKey, body, proxy);
    });
}

void RequestChannelHost::runStreamJob(const Job &job, const std::shared_ptr<EventSink> &sink, const std::string &url,
                                      const std::string &apiKey, const std::string &body, const std::string &proxy)
{
    CurlTransfer::Request request;
    request.url = url;
    request.body = body;
    request.proxy = proxy;
    request.headerLines = {"Content-Type: application/json", "Authorization: Bearer " + apiKey};

    std::string errorBody;
    const auto backlog = std::make_shared<PieceBacklog>();
    const CurlTransfer::Result result = CurlTransfer::perform(
        request,
        [&](std::string_view piece, long status) {
            if (!isSuccessStatus(status)) {
                // Kept for one failure record: the app reads only "data:" text, so passing an
                // error body on as plain data would leave the chat waiting forever.
                errorBody.append(piece.substr(0, maxErrorBody - std::min(maxErrorBody, errorBody.size())));
                return true;
            }
            if (!backlog->reserve(job.stop))
                return false;
            const bool sent = sendEvent(job, sink, [piece](const EventSink &events) {
                events.success(QByteArray(piece.data(), qsizetype(piece.size())));
            });
            PieceBacklog::releaseAfterPosted(backlog);
            return sent;
        },
        &job.stop);

    if (job.stop)
        return; // the exchange was cancelled: it reports nothing more
    if (!result.completed) {
        const QString failure = QString::fromStdString(result.error);
        sendEvent(job, sink, [&failure](const EventSink &events) { events.error(QStringLiteral("400"), failure, false); });
        std::fprintf(stderr, "curl_easy_perform() failed: %s\n", result.error.c_str());
    } else if (!isSuccessStatus(result.status)) {
        QString record = QStringLiteral("norvo_error:") + QString::number(result.status);
        const QString message = errorMessageFromBody(errorBody);
        if (!message.isEmpty())
            record += QLatin1Char(' ') + message;
        sendEvent(job, sink, [&record](const EventSink &events) { events.success(record); });
    }
    // The end of the transfer is an event of its own: a body that ended without "[DONE]" must not
    // leave the app waiting for more.
    sendEvent(job, sink, [](const EventSink &events) { events.endOfStream(); });
}

void RequestChannelHost::stopStreamJobs()
{
    std::lock_guard sinkLock(m_sinkMutex); // no job is sending while it is being stopped
    std::lock_guard jobsLock(m_jobsMutex);
    for (const auto &job : m_jobs) {
        if (job->isStream)
            job->stop = true;
    }
}

void RequestChannelHost::startJob(bool isStream, std::function<void(const Job &)> work)
{
    std::lock_guard lock(m_jobsMutex);
    // Jobs that have ended are joined (at once: they are done) and forgotten.
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if ((*it)->finished) {
            (*it)->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
    auto job = std::make_shared<Job>();
    job->isStream = isStream;
    Job *raw = job.get();
    m_jobs.push_back(job);
    // The job object outlives the thread: the list holds it until the thread has been joined.
    raw->thread = std::thread([raw, work = std::move(work)] {
        try {
            work(*raw);
        } catch (const std::exception &failure) {
            std::fprintf(stderr, "A native channel transfer failed: %s\n", failure.what());
        }
        raw->finished = true;
    });
}

bool RequestChannelHost::sendEvent(const Job &job, const std::shared_ptr<EventSink> &sink,
                                   const std::function<void(const EventSink &)> &send)
{
    std::lock_guard lock(m_sinkMutex);
    if (job.stop)
        return false;
    if (sink)
        send(*sink); // a sink whose listener has gone drops what it is given
    return true;
}
