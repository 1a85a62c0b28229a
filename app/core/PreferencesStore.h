#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

// A key/value store of strings with an in-memory view: reads see writes at once, and the file
// is written behind, on the next turn of the event loop (or at `flush`).
class PreferencesStore : public QObject {
    Q_OBJECT
public:
    // Loads `filePath` (an INI file) into memory. Throws std::runtime_error when it cannot be read.
    explicit PreferencesStore(const QString &filePath, QObject *parent = nullptr);
    ~PreferencesStore() override;

    // The folder of the preferences file: NORVO_CONFIG_DIR, else $XDG_CONFIG_HOME/norvo, else the
    // platform's configuration folder for the application.
    static QString defaultFilePath();

    QString value(const QString &key) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QString &value);
    void remove(const QString &key);
    // Removes every key but those in `kept`.
    void clear(const QStringList &kept = {});

    // Writes pending changes now. False when the file could not be written.
    bool flush();

private:
    void scheduleWrite();

    QHash<QString, QString> m_values;
    std::unique_ptr<QSettings> m_file;
    bool m_writePending = false;
};
