#pragma once

#include <QString>
#include <optional>

// The reading rules of the OpenAI usage check that tests an own key before it is stored.
namespace UsageCheck {

// How a completed usage reply judges the key.
struct Verdict {
    bool valid = true;
    QString code;    // "account_deactivated" or "invalid_api_key" when not valid
    QString message; // the reply's error message, "" when it has none
};

// A reply whose JSON holds an `error` object with one of the two codes that mean the key cannot
// be used is a rejection; any other reply, whatever its content (or when it is not JSON at all),
// counts as a valid key.
Verdict judge(const QByteArray &body);

// A phone's system proxy as "host:port" (an absent part written as "null"): usable only with a
// non-empty host and a port above 0.
struct Proxy {
    QString host;
    quint16 port = 0;
};
std::optional<Proxy> usableProxy(const std::optional<QString> &proxyText);

} // namespace UsageCheck
