#pragma once

#include <QString>
#include <exception>
#include <stdexcept>
#include <optional>
#include <string>

enum class NetErrorType { needLogin, internalError, unknown };

// The error of a service exchange: transport failures (unknown), a session the service no longer
// accepts (needLogin) and refusals by the service (internalError, with the service's message).
class NetException : public std::exception {
public:
    NetException(std::optional<QString> message, NetErrorType code);

    const std::optional<QString> &message() const { return m_message; }
    NetErrorType code() const { return m_code; }

    // "NetException{message: <message or null>, code: NetErrorType.<name>}"
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

    static QString codeName(NetErrorType code);

private:
    std::optional<QString> m_message;
    NetErrorType m_code;
    std::string m_what;
};

// The reply could not be decoded: not JSON, a malformed envelope, a payload that does not
// decipher, or a payload that is not a JSON object.
class ReplyDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
