#pragma once

#include <QTest>
#include <memory>
#include <optional>

// Runs one asynchronous Api call to its completion on this (the UI) thread. The outer optional
// tells a reply that never came (nullopt after `timeoutMs`) from the call's own "no reply".
// The reply slot is shared with the callback, so a reply that comes after the wait has given up
// lands in it harmlessly instead of in a finished stack frame.
template<typename Model, typename Start>
std::optional<Model> await(Start start, int timeoutMs = 20000)
{
    const auto result = std::make_shared<std::optional<std::optional<Model>>>();
    start([result](std::optional<Model> model) { *result = std::move(model); });
    if (!QTest::qWaitFor([&result] { return result->has_value(); }, timeoutMs))
        return std::nullopt;
    return **result;
}
