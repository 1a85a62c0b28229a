#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// One GET of an OpenAI-compatible server with the app's HTTP client (the model list, and the key
// check of a server other than the build setting's).
namespace OpenAiGet {

struct Result {
    std::optional<int> status; // absent when no HTTP reply came (no connection, time-out)
    QByteArray body;
    QString failure;           // why no HTTP reply came
    bool isSuccess() const { return status && *status >= 200 && *status <= 299; }
    // The server's own message in an error body ({"error": {"message": ...}}), "" when none.
    QString serverMessage() const;
};

// GETs `url`, with "Authorization: Bearer <key>" unless `key` is empty. `done` runs once, later on
// the UI thread, unless `context` is gone by then.
void get(const QString &url, const QString &key, QObject *context, std::function<void(const Result &)> done);

} // namespace OpenAiGet
