#pragma once

#include "FakeNorvoService.h"
#include "core/CacheManager.h"
#include "network/NetUtils.h"

#include <QTemporaryDir>
#include <QTest>
#include <exception>
#include <optional>

// The outcome of one NetUtils::requestMap call.
struct MapOutcome {
    bool finished = false;
    std::optional<nlohmann::json> payload;
    std::exception_ptr error;

    // The NetException delivered, if that is what the error is.
    std::optional<NetException> netException() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const NetException &exception) {
            return exception;
        } catch (...) {
        }
        return std::nullopt;
    }
    bool isDecodeError() const
    {
        if (!error)
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const ReplyDecodeError &) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

// Runs requestMap and waits (through the event loop) until it has finished or `waitMs` passed.
inline MapOutcome requestMapAndWait(const QString &path, const nlohmann::ordered_json &args,
                                    const QString &host = {}, std::optional<QString> token = std::nullopt,
                                    int waitMs = 10000)
{
    auto outcome = std::make_shared<MapOutcome>();
    NetUtils::requestMap(
        path, args,
        [outcome](std::optional<nlohmann::json> payload, std::exception_ptr error) {
            outcome->payload = std::move(payload);
            outcome->error = error;
            outcome->finished = true;
        },
        host, std::move(token));
    (void)QTest::qWaitFor([&] { return outcome->finished; }, waitMs); // callers check `finished`
    return *outcome;
}

// A preferences file of the test's own, and the app pointed at `service`.
inline void setUpSession(QTemporaryDir &home, const FakeNorvoService &service)
{
    if (!CacheManager::instance().isInitialised())
        CacheManager::instance().initCache(home.filePath(QStringLiteral("prefs.ini")));
    qputenv("NORVO_SERVICE_URL", service.baseUrl().toUtf8());
}
