#pragma once

#include <QTest>
#include <optional>

// Runs one asynchronous Api call to its completion on this (the UI) thread. The outer optional
// tells a reply that never came (nullopt after `timeoutMs`) from the call's own "no reply".
template<typename Model, typename Start>
std::optional<Model> await(Start start, int timeoutMs = 20000)
{
    std::optional<std::optional<Model>> result;
    start([&result](std::optional<Model> model) { result = std::move(model); });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs))
        return std::nullopt;
    return *result;
}
