#pragma once

// The reply routes the reliability tests drive against a FakeNorvoService: the service's stream,
// and the direct route through the app's HTTP client or through the host's channel. Each route
// has its own record format and end of reply; the tests build the exact bytes a case needs.

#include "FakeNorvoService.h"

#include "core/LoginManager.h"
#include "core/Platform.h"

#include <QMetaType>
#include <QTest>

#include <chrono>

enum class Route { service, directHttpClient, directChannel };
Q_DECLARE_METATYPE(Route)

inline QString routeName(Route route)
{
    switch (route) {
    case Route::service:
        return QStringLiteral("service stream");
    case Route::directHttpClient:
        return QStringLiteral("direct, app HTTP client");
    case Route::directChannel:
        return QStringLiteral("direct, host channel");
    }
    return {};
}

// The rows of a test driven once per route: a "route" column, one row named after each route.
inline void addRouteRows(const QList<Route> &routes)
{
    QTest::addColumn<Route>("route");
    for (Route route : routes)
        QTest::newRow(qPrintable(routeName(route))) << route;
}

// A record of the service's stream carrying `jsonText` (already escaped for a JSON string).
inline QByteArray serviceRecord(const QByteArray &jsonText)
{
    return "norvo_i:{\"choices\":[{\"delta\":{\"content\":\"" + jsonText + "\"}}]}";
}

// A server-sent event of the Chat Completions stream carrying `jsonText`.
inline QByteArray directRecord(const QByteArray &jsonText)
{
    return "data: {\"choices\":[{\"delta\":{\"content\":\"" + jsonText + "\"}}]}\n\n";
}

inline QByteArray record(Route route, const QByteArray &jsonText)
{
    return route == Route::service ? serviceRecord(jsonText) : directRecord(jsonText);
}

inline QByteArray endOfReply(Route route)
{
    return route == Route::service ? QByteArray("{\"norvo_e\":{\"tokens\":5}}") : QByteArray("data: [DONE]\n\n");
}

inline FakeReply streamed(const QByteArray &contentType, const QList<QByteArray> &chunks, bool keepOpen,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(0))
{
    FakeReply reply;
    reply.headers = {{"Content-Type", contentType}};
    reply.chunks = chunks;
    reply.chunkInterval = interval;
    reply.keepOpenAfterChunks = keepOpen;
    return reply;
}

// The signed-in user asks through `route`: the direct routes need an own key, and the app's
// HTTP client is the direct route's transport where the host has no channel (Windows).
inline void useRoute(Route route)
{
    Platform::instance().overrideOperatingSystem(route == Route::directHttpClient ? "windows" : "linux");
    LoginManager::instance().clear();
    if (route != Route::service) {
        UserInfoModel info;
        info.tokenUseType = QStringLiteral("2");
        info.userBindAppKey = QStringLiteral("sk-reliability");
        LoginManager::instance().saveUser(info);
    }
}

// `server` answers the chat request of `route` with `reply`, and anything else with 404.
inline void answerWith(FakeNorvoService &server, Route route, const FakeReply &reply)
{
    const QString path = route == Route::service ? QStringLiteral("/stream/chat") : QStringLiteral("/v1/chat/completions");
    server.setHandler([path, reply](const ReceivedRequest &request) {
        return request.endpoint() == path ? reply : FakeReply::raw(404, "not here");
    });
}
