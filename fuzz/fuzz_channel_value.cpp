// The values crossing the native request channel and the host's reading of its proxy text.
// A value built from the input (nested lists and maps of every channel type, sometimes with a
// foreign type inside) is either a channel value whose copy equals it, or is refused.
#include "FuzzCheck.h"
#include "ProxyText.h"
#include "channel/ChannelValue.h"

#include <QDateTime>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <fuzzer/FuzzedDataProvider.h>
#include <stdexcept>

namespace {

// Builds a random value from the fuzz input, recursing for list and map entries. `foreign` is
// shared by reference across the whole recursion, so it ends up true when any node anywhere in the
// tree is a URL or date-time, even one deep inside a container.
QVariant buildValue(FuzzedDataProvider &input, int depth, bool &foreign)
{
    // Below depth 6 the choice runs 0..10, and 10 falls to the default branch. From depth 6 it is
    // capped at 7, so no list, map or foreign value appears there and nesting stops. For example,
    // a list built at depth 5 holds only scalars, strings or byte arrays.
    switch (input.ConsumeIntegralInRange<int>(0, depth < 6 ? 10 : 7)) {
    case 0:
        return QVariant();
    case 1:
        return QVariant::fromValue(nullptr);
    case 2:
        return QVariant(input.ConsumeBool());
    case 3:
        return QVariant(input.ConsumeIntegral<int>());
    case 4:
        return QVariant(input.ConsumeIntegral<qlonglong>());
    case 5:
        return QVariant(input.ConsumeFloatingPoint<double>());
    case 6:
        return QVariant(QString::fromUtf8(input.ConsumeRandomLengthString(64)));
    case 7: {
        const std::string bytes = input.ConsumeRandomLengthString(64);
        return QVariant(QByteArray(bytes.data(), qsizetype(bytes.size())));
    }
    case 8: {
        QVariantList list;
        const int count = input.ConsumeIntegralInRange<int>(0, 4);
        for (int i = 0; i < count; ++i)
            list.append(buildValue(input, depth + 1, foreign));
        return list;
    }
    case 9: {
        QVariantMap map;
        const int count = input.ConsumeIntegralInRange<int>(0, 4);
        for (int i = 0; i < count; ++i) {
            const QString key = QString::fromUtf8(input.ConsumeRandomLengthString(16));
            if (map.contains(key))
                continue; // a second value under one key would hide the first
            map.insert(key, buildValue(input, depth + 1, foreign));
        }
        return map;
    }
    default:
        foreign = true;
        return input.ConsumeBool() ? QVariant(QUrl(QString::fromUtf8(input.ConsumeRandomLengthString(32))))
                                   : QVariant(QDateTime::fromMSecsSinceEpoch(input.ConsumeIntegral<qint64>()));
    }
}

// Equal as the channel sees it: NaN equals NaN, null equals invalid.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // NaN is the only double for which x != x holds. So two NaNs count as equal here, while `==`
    // alone would call them different.
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return (x != x && y != y) || x == y;
    }
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameValue(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    if (a.typeId() == QMetaType::QVariantMap && b.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        // QVariantMap keeps its keys sorted, so equal key lists mean the same key set in the same
        // order. Each value is then looked up by key and compared recursively.
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            if (!sameValue(it.value(), y.value(it.key())))
                return false;
        }
        return true;
    }
    // An invalid QVariant and one holding nullptr count as the same null. Either one equals only
    // the other kind of null, never a value.
    const auto isNull = [](const QVariant &v) {
        return v.typeId() == QMetaType::UnknownType || v.typeId() == QMetaType::Nullptr;
    };
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    // The type ids must match as well as the values. A copy that turned an int into a qlonglong
    // with the same number therefore counts as different.
    return a.typeId() == b.typeId() && a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // The first byte of input decides which of the two subjects this run exercises, so each input
    // tests only one of them.
    if (input.ConsumeBool()) {
        // The proxy text as the system or the environment gives it, for an address of any form.
        const std::string proxyText = input.ConsumeRandomLengthString(128);
        const std::string url = input.ConsumeRandomLengthString(128);
        const std::string chosen = ProxyText::forUrl(proxyText, url);
        // The chosen proxy is expected to be taken out of the proxy text, so it can never be
        // longer than that text.
        if (chosen.size() > proxyText.size())
            fuzzInvariantBroken("the chosen proxy is longer than the proxy text");
        const std::string variable = input.ConsumeRemainingBytesAsString();
        (void)ProxyText::fromEnvironment([&variable](const char *) { return variable; });
        return 0;
    }
    bool foreign = false;
    const QVariant value = buildValue(input, 0, foreign);
    // isChannelValue must be true exactly when no foreign type was built anywhere in the tree.
    if (ChannelValue::isChannelValue(value) == foreign)
        fuzzInvariantBroken("isChannelValue misjudged a value");
    // A value with no foreign type must copy to an equal value. A value with one must be refused
    // with std::invalid_argument, and no other way of refusing it is accepted.
    try {
        const QVariant copied = ChannelValue::copy(value);
        if (foreign)
            fuzzInvariantBroken("a foreign value was copied across the channel");
        if (!sameValue(copied, value))
            fuzzInvariantBroken("the copy differs from the value");
    } catch (const std::invalid_argument &) {
        if (!foreign)
            fuzzInvariantBroken("a channel value was refused");
    }
    return 0;
}
