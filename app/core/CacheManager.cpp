/*
 * initCache builds both stores and must run before clear or any prefs or db use. clear edits the
 * preferences in memory at once and writes the file on a later turn of the event loop.
 */
#include "CacheManager.h"

#include "DeviceSettings.h"
#include "database/StoreDatabase.h"

#include <QTimer>

CacheManager &CacheManager::instance()
{
    static CacheManager *manager = new CacheManager; // lives until the process ends
    return *manager;
}

void CacheManager::initCache(const QString &preferencesFile)
{
    m_prefs = std::make_unique<PreferencesStore>(preferencesFile);
    m_db = std::make_unique<ChatDBManager>();
    useStoreDatabase(m_db.get());
}

void CacheManager::clear(std::function<void(bool written)> written)
{
    m_prefs->clear(DeviceSettings::keptKeys());
    // The store is the timer's context object, so the write never runs if the store has been
    // destroyed first.
    QTimer::singleShot(0, m_prefs.get(), [this, written = std::move(written)] {
        const bool ok = m_prefs->flush();
        if (written)
            written(ok);
    });
}
