#pragma once

#include "network/models/AppConfig.h"

#include <QHash>
#include <QString>
#include <any>
#include <optional>

// The service configuration, in memory for the life of the process.
class KVMemoryCache {
public:
    static KVMemoryCache &instance();

    void put(const AppConfig &config);
    std::optional<AppConfig> get() const;
    bool containsKey(const QString &key) const;

private:
    KVMemoryCache() = default;
    QHash<QString, std::any> _cacheMap;
};
