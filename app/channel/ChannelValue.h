#pragma once

#include <QVariant>

// The values that may cross the channel between `app` and its host: null, bool, integers,
// double, string, byte array, list and string-keyed map (nested freely).
namespace ChannelValue {

// True when the value, and everything nested in it, is one of the channel's value types.
bool isChannelValue(const QVariant &value);

// A deep copy that shares no buffer with the original, so the receiving side (possibly on
// another thread) owns its copy outright. Throws std::invalid_argument for any other type.
QVariant copy(const QVariant &value);

} // namespace ChannelValue
