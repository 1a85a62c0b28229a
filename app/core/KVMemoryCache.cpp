/*
 * Holds one AppConfig in a type-erased hash under a fixed key. put replaces it, and get returns
 * nothing until the first put.
 */
#include "KVMemoryCache.h"

namespace {
const QString appConfigKey = QStringLiteral("appConfig");
}

KVMemoryCache &KVMemoryCache::instance()
{
    static KVMemoryCache *cache = new KVMemoryCache; // lives until the process ends
    return *cache;
}

void KVMemoryCache::put(const AppConfig &config)
{
    _cacheMap.insert(appConfigKey, config);
}

std::optional<AppConfig> KVMemoryCache::get() const
{
    const auto found = _cacheMap.constFind(appConfigKey);
    if (found == _cacheMap.cend())
        return std::nullopt;
    // Only put writes this key, so the cast always finds an AppConfig.
    return std::any_cast<AppConfig>(*found);
}

bool KVMemoryCache::containsKey(const QString &key) const
{
    return _cacheMap.contains(key);
}
