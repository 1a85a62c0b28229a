#pragma once

#include <memory>

enum class CacheProviderMode { basicSpConfig, chatConversation, prompt };

// Common base of the store objects of the database layer; it declares no operations.
class CacheProvider {
public:
    virtual ~CacheProvider() = default;

    // A new store object each call; the objects share only the database.
    static std::unique_ptr<CacheProvider> of(CacheProviderMode mode);
};
