#pragma once

#include "channel/ChannelMessenger.h"
#include "channel/EventSink.h"
#include "channel/MethodReply.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The host's side of the native request channel: it serves "getProxy", "sendRequest",
// "sendStreamRequest" and "cancelStreamRequest" on the method channel and keeps the one event
// sink of the event channel. Every transfer runs on a worker thread of its own, so the UI thread
// never waits for the network. Create and destroy it on the UI thread; destroying it unregisters
// the handlers and ends every running transfer.
class RequestChannelHost {
public:
    // Reads the system's proxy text afresh; "" when there is none.
    using ProxyReader = std::function<std::string()>;

    RequestChannelHost(ChannelMessenger &messenger, QString openAiBaseUrl, ProxyReader readProxy);
    ~RequestChannelHost();
    RequestChannelHost(const RequestChannelHost &) = delete;
    RequestChannelHost &operator=(const RequestChannelHost &) = delete;

    // Transfers that have not ended yet ("sendRequest" and stream jobs).
    int runningTransfers() const;

private:
    struct Job {
        std::thread thread;
        std::atomic<bool> stop{false};
        std::atomic<bool> finished{false};
        bool isStream = false;
    };

    void handleMethodCall(const QString &method, const QVariant &arguments, const MethodReply &reply);
    void startRequest(const QVariantMap &arguments, const MethodReply &reply);
    void startStreamJob(const QVariantMap &arguments);
    void stopStreamJobs();
    void runStreamJob(const Job &job, const std::shared_ptr<EventSink> &sink, const std::string &url,
                      const std::string &apiKey, const std::string &body, const std::string &proxy);
    void startJob(bool isStream, std::function<void(const Job &)> work);
    // Sends through the sink of the job's exchange, serialised with stopping jobs. False when the
    // job has been stopped: its exchange was cancelled and nothing more of it may reach the app.
    bool sendEvent(const Job &job, const std::shared_ptr<EventSink> &sink,
                   const std::function<void(const EventSink &)> &send);

    QPointer<ChannelMessenger> m_messenger;
    QString m_openAiBaseUrl;
    ProxyReader m_readProxy;

    std::mutex m_sinkMutex; // guards m_sink and orders every send against stopping a job
    std::shared_ptr<EventSink> m_sink; // the current listener; each stream job keeps the one it started with

    mutable std::mutex m_jobsMutex;
    std::list<std::shared_ptr<Job>> m_jobs;
};
