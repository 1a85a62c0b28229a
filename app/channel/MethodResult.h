#pragma once

#include <QString>
#include <QVariant>

// The outcome of one method call on the native channel, as the calling side receives it.
struct MethodResult {
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    QVariant value;        // success: the reply value (may be null)
    QString errorCode;     // error only
    QString errorMessage;  // error only
    QVariant errorDetails; // error only

    bool isSuccess() const { return kind == Kind::success; }

    static MethodResult success(QVariant value) { return {Kind::success, std::move(value), {}, {}, {}}; }
    static MethodResult error(QString code, QString message, QVariant details = {})
    {
        return {Kind::error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodResult notImplemented() { return {}; }
};
