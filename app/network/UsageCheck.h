#pragma once

#include "OpenAiGet.h"

#include <QString>
#include <optional>

// The reading rules of the OpenAI usage check that tests an own key before it is stored.
namespace UsageCheck {

// How a completed usage reply judges the key.
struct Verdict {
    bool valid = true;
    QString code;    // "account_deactivated" or "invalid_api_key" (a status for the model list) when not valid
    QString message; // the reply's error message, "" when it has none
};

// A reply whose JSON holds an `error` object with one of the two codes that mean the key cannot
// be used is a rejection; any other reply, whatever its content (or when it is not JSON at all),
// counts as a valid key.
Verdict judge(const QByteArray &body);

// A server other than the build setting's is checked by its model list (GET /v1/models with the
// key): a reply of 200 to 299 means a valid key; 401 and 403 an invalid one (code: the status,
// message: the server's own); anything else, or no reply, a failed check (message "", so the user
// sees the check's failure text).
Verdict judgeModelsReply(const OpenAiGet::Result &result);

// A phone's system proxy as "host:port" (an absent part written as "null"): usable only with a
// non-empty host and a port above 0.
struct Proxy {
    QString host;
    quint16 port = 0;
};
std::optional<Proxy> usableProxy(const std::optional<QString> &proxyText);

} // namespace UsageCheck
