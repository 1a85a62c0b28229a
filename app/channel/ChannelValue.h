#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The values that may cross the channel between `app` and its host: null, bool, integers,
// double, string, byte array, list and string-keyed map (nested freely). A map is either a
// QVariantMap (its keys come out sorted) or an OrderedMap, which keeps the order in which its
// entries were put, as the engine's codec keeps a map's insertion order.
namespace ChannelValue {

using OrderedMap = QList<QPair<QString, QVariant>>;

// The entries of a map value in their order: an OrderedMap as given, a QVariantMap by key.
OrderedMap entries(const QVariant &map);

// True when the value, and everything nested in it, is one of the channel's value types.
bool isChannelValue(const QVariant &value);

// A deep copy that shares no buffer with the original, so the receiving side (possibly on
// another thread) owns its copy outright. Throws std::invalid_argument for any other type.
QVariant copy(const QVariant &value);

} // namespace ChannelValue
