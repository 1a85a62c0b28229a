/*
 * Keeps every preference in a hash loaded from the INI file at construction, so reads never touch
 * QSettings. Each change goes to both the hash and QSettings, and scheduleWrite queues one
 * zero-delay sync for any burst of changes. The destructor flushes too, so pending changes reach
 * the disk when the store is destroyed.
 */
#include "PreferencesStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <stdexcept>

PreferencesStore::PreferencesStore(const QString &filePath, QObject *parent)
    : QObject(parent)
{
    // The folder is created first so QSettings can write the file on a first run.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_file = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    if (m_file->status() != QSettings::NoError)
        throw std::runtime_error("The preferences file cannot be read: " + filePath.toStdString());
    const QStringList keys = m_file->allKeys();
    for (const QString &key : keys)
        m_values.insert(key, m_file->value(key).toString());
}

PreferencesStore::~PreferencesStore()
{
    flush();
}

QString PreferencesStore::defaultFilePath()
{
    QString folder = qEnvironmentVariable("NORVO_CONFIG_DIR");
    if (folder.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
        // On Linux with neither variable set, this gives ~/.config/norvo/preferences.ini.
        folder = xdg.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/norvo"
                               : xdg + "/norvo";
    }
    return folder + "/preferences.ini";
}

QString PreferencesStore::value(const QString &key) const
{
    return m_values.value(key);
}

bool PreferencesStore::contains(const QString &key) const
{
    return m_values.contains(key);
}

void PreferencesStore::setValue(const QString &key, const QString &value)
{
    m_values.insert(key, value);
    m_file->setValue(key, value);
    scheduleWrite();
}

void PreferencesStore::remove(const QString &key)
{
    m_values.remove(key);
    m_file->remove(key);
    scheduleWrite();
}

void PreferencesStore::clear(const QStringList &kept)
{
    const QStringList keys = m_values.keys();
    for (const QString &key : keys) {
        // Names are compared exactly; a kept name that is not stored is simply ignored.
        if (!kept.contains(key)) {
            m_values.remove(key);
            m_file->remove(key);
        }
    }
    scheduleWrite();
}

bool PreferencesStore::flush()
{
    // Cleared before syncing, so a later change schedules a new write. A queued timer that fires
    // after an explicit flush then does nothing.
    m_writePending = false;
    m_file->sync();
    return m_file->status() == QSettings::NoError;
}

void PreferencesStore::scheduleWrite()
{
    if (m_writePending)
        return;
    // The timer is tied to this object and is dropped if the store goes first; the destructor's
    // flush covers that case.
    m_writePending = true;
    // A failed write keeps the in-memory values; the next start sees what the disk holds.
    QTimer::singleShot(0, this, [this] { if (m_writePending) flush(); });
}
