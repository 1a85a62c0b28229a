#include "ChannelValue.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <stdexcept>

namespace ChannelValue {

namespace {

bool isOrderedMap(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<OrderedMap>();
}

} // namespace

OrderedMap entries(const QVariant &map)
{
    if (isOrderedMap(map))
        return map.value<OrderedMap>();
    OrderedMap ordered;
    const QVariantMap sorted = map.toMap();
    for (auto it = sorted.cbegin(); it != sorted.cend(); ++it)
        ordered.append({it.key(), it.value()});
    return ordered;
}

bool isChannelValue(const QVariant &value)
{
    if (isOrderedMap(value)) {
        for (const auto &entry : value.value<OrderedMap>()) {
            if (!isChannelValue(entry.second))
                return false;
        }
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            if (!isChannelValue(item))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!isChannelValue(it.value()))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

QVariant copy(const QVariant &value)
{
    if (isOrderedMap(value)) {
        OrderedMap result;
        for (const auto &[key, item] : value.value<OrderedMap>())
            result.append({QString(key.constData(), key.size()), copy(item)});
        return QVariant::fromValue(result);
    }
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QVariant();
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
        return QVariant(value.toInt());
    case QMetaType::LongLong:
        return QVariant(value.toLongLong());
    case QMetaType::Double:
        return QVariant(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString();
        return QVariant(QString(text.constData(), text.size())); // own buffer
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QVariant(QByteArray(bytes.constData(), bytes.size())); // own buffer
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        QVariantList result;
        result.reserve(list.size());
        for (const QVariant &item : list)
            result.append(copy(item));
        return result;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QVariantMap result;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            result.insert(QString(it.key().constData(), it.key().size()), copy(it.value()));
        return result;
    }
    default:
        throw std::invalid_argument(std::string("a value of type ") + (value.typeName() ? value.typeName() : "?")
                                    + " cannot cross the native channel");
    }
}

} // namespace ChannelValue
