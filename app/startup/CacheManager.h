#pragma once

#include "PreferencesStore.h"

#include <functional>
#include <memory>

// Owns the two stores of the process: the preferences store and the database object.
class CacheManager {
public:
    static CacheManager &instance();

    // Loads the preferences store (from `preferencesFile`, or the default location) and builds the
    // database object. Throws std::runtime_error when the preferences cannot be loaded.
    void initCache(const QString &preferencesFile = PreferencesStore::defaultFilePath());
    bool isInitialised() const { return m_prefs != nullptr; }

    // Unset (a null store) until initCache has finished.
    PreferencesStore *prefs() const { return m_prefs.get(); }

    // Removes every key of the preferences store: in memory at once; `written` runs once the file
    // has been written (true) or could not be written (false).
    void clear(std::function<void(bool written)> written = {});

private:
    CacheManager() = default;
    std::unique_ptr<PreferencesStore> m_prefs;
};
