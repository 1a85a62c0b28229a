#pragma once

#include "FakeNorvoService.h"
#include "RequestChannelHost.h"

#include "channel/ChannelMessenger.h"
#include "core/CacheManager.h"
#include "shell/NorvoLocalManager.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

// What the tests of the calls to an OpenAI-compatible server share: the preferences in a
// temporary home, the English texts, the fake service answering as that server, and the host's
// request channel, which carries the calls of hosts that send through it. A test class derives
// from it beside QObject and calls start() from initTestCase.
class OpenAiFakeFixture {
protected:
    // False when the texts cannot be loaded. The host's channel sends OpenAI calls to
    // `hostOpenAiBaseUrl` (empty: the address each call names).
    bool start(std::function<FakeReply(const ReceivedRequest &)> answer, const QString &hostOpenAiBaseUrl)
    {
        CacheManager::instance().initCache(home.filePath("preferences.ini"));
        if (!NorvoLocalManager::loadLocalValues())
            return false;
        NorvoLocalManager::of().setLanguageCode("en");
        fake.setHandler(std::move(answer));
        host = std::make_unique<RequestChannelHost>(ChannelMessenger::instance(), hostOpenAiBaseUrl,
                                                    [] { return std::string(); });
        return true;
    }

    // The requests whose target passes `matches`, oldest first.
    QList<ReceivedRequest> requestsWhere(const std::function<bool(const QByteArray &target)> &matches) const
    {
        QList<ReceivedRequest> found;
        for (const ReceivedRequest &request : fake.requests()) {
            if (matches(request.target))
                found.append(request);
        }
        return found;
    }

    // A port on 127.0.0.1 where nothing listens.
    static quint16 closedPort() { return LocalHttpServer::closedPort(); }

    FakeNorvoService fake;
    std::unique_ptr<RequestChannelHost> host;
    QTemporaryDir home;
};
