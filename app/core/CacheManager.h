#pragma once

#include "PreferencesStore.h"
#include "database/ChatDBManager.h"

#include <functional>
#include <memory>

// Owns the two stores of the process: the preferences store and the database object.
class CacheManager {
public:
    static CacheManager &instance();

    // Loads the preferences store (from `preferencesFile`, or the default location) and builds the
    // database object over a connection that opens "norvo2.db" at its first statement (so no
    // database file is touched here). Throws std::runtime_error when the preferences cannot be
    // loaded.
    void initCache(const QString &preferencesFile = PreferencesStore::defaultFilePath());
    bool isInitialised() const { return m_prefs != nullptr; }

    // Unset (a null store) until initCache has finished.
    PreferencesStore *prefs() const { return m_prefs.get(); }
    // The one database object of the process; unset (null) until initCache has finished.
    ChatDBManager *db() const { return m_db.get(); }

    // Removes every key of the preferences store but the device's own settings (DeviceSettings),
    // which outlive the session: in memory at once; `written` runs once the file
    // has been written (true) or could not be written (false).
    void clear(std::function<void(bool written)> written = {});

private:
    CacheManager() = default;
    std::unique_ptr<PreferencesStore> m_prefs;
    std::unique_ptr<ChatDBManager> m_db;
};
