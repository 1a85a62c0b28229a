#include "CacheProvider.h"

#include "database/ChatConversationProvider.h"
#include "database/PromptProvider.h"

namespace {

// The store object of the basic preferences mode: it has no operations of its own.
class BasicSpConfigProvider : public CacheProvider {
};

} // namespace

std::unique_ptr<CacheProvider> CacheProvider::of(CacheProviderMode mode)
{
    switch (mode) {
    case CacheProviderMode::chatConversation:
        return std::make_unique<ChatConversationProvider>();
    case CacheProviderMode::prompt:
        return std::make_unique<PromptProvider>();
    case CacheProviderMode::basicSpConfig:
        break;
    }
    return std::make_unique<BasicSpConfigProvider>();
}
