#include "MethodReply.h"

#include "ChannelValue.h"

#include <QCoreApplication>
#include <stdexcept>

MethodReply::MethodReply(QObject *context, Callback callback)
    : m_state(std::make_shared<State>())
{
    m_state->hasContext = context != nullptr;
    m_state->context = context;
    m_state->callback = std::move(callback);
}

void MethodReply::success(const QVariant &value) const
{
    deliver(MethodResult::success(ChannelValue::copy(value)));
}

void MethodReply::error(const QString &code, const QString &message, const QVariant &details) const
{
    deliver(MethodResult::error(QString(code.constData(), code.size()), QString(message.constData(), message.size()),
                                ChannelValue::copy(details)));
}

void MethodReply::notImplemented() const
{
    deliver(MethodResult::notImplemented());
}

bool MethodReply::isAnswered() const
{
    return m_state->answered.load();
}

void MethodReply::deliver(MethodResult result) const
{
    if (m_state->answered.exchange(true))
        throw std::logic_error("a native channel method call was answered twice");
    std::shared_ptr<State> state = m_state;
    QObject *uiThreadObject = QCoreApplication::instance();
    if (!uiThreadObject)
        return; // the application is gone: nobody is left to receive the answer
    QMetaObject::invokeMethod(
        uiThreadObject,
        [state, result = std::move(result)] {
            if (state->hasContext && !state->context)
                return; // the caller no longer exists
            if (state->callback) {
                const MethodReply::Callback callback = std::move(state->callback);
                state->callback = nullptr;
                callback(result);
            }
        },
        Qt::QueuedConnection);
}
