#pragma once

#include "MethodResult.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

// The answer slot of one method call, handed to the host's method handler. It may be kept and
// answered later from any thread; the answer is copied and reaches the caller on the UI thread.
// A call is answered at most once; a second answer is a programming error (std::logic_error).
class MethodReply {
public:
    using Callback = std::function<void(const MethodResult &)>;

    // `context` (optional) is the caller's object: when it is gone, the answer is dropped.
    MethodReply(QObject *context, Callback callback);

    void success(const QVariant &value = {}) const;
    void error(const QString &code, const QString &message, const QVariant &details = {}) const;
    void notImplemented() const;
    bool isAnswered() const;

private:
    void deliver(MethodResult result) const;

    struct State {
        std::atomic<bool> answered{false};
        bool hasContext = false;
        QPointer<QObject> context;
        Callback callback;
    };
    std::shared_ptr<State> m_state;
};
