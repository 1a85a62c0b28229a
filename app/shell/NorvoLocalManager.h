#pragma once

#include "CatalogueKeys.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The texts of the catalogue in the current language, one accessor per key. QML reads them as
// `NorvoLocalManager.texts.<key>` (rebinds when the language changes) or `NorvoLocalManager.text(key)`.
// Each key is a property of this object, and `texts` is the object itself: a binding reads the one
// text it shows. (A map of all the texts would be copied into a new script object of some 260
// strings at every reading, and the script heap keeps those until its next collection.)
class NorvoLocalManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY textsChanged)
    Q_PROPERTY(NorvoLocalManager *texts READ texts CONSTANT)
#define NORVO_DECLARE_PROPERTY(key, tolerant) Q_PROPERTY(QString key READ key NOTIFY textsChanged)
    NORVO_CATALOGUE_KEYS(NORVO_DECLARE_PROPERTY)
#undef NORVO_DECLARE_PROPERTY
public:
    // Where the catalogue lives among the application's resources.
    static QString assetFile();

    // The manager of the current locale (the process has one; a new locale reloads it).
    static NorvoLocalManager &of();
    static NorvoLocalManager *create(QQmlEngine *, QJSEngine *);

    // Reads the catalogue file and replaces the loaded catalogue. False, with `error` set, when
    // the file is missing or is not an object of language code to (key to text).
    static bool loadLocalValues(const QString &file = assetFile(), QString *error = nullptr);
    // The loaded catalogue: language code -> key -> text.
    static const QHash<QString, QHash<QString, QString>> &catalogue();

    QString languageCode() const { return m_languageCode; }
    void setLanguageCode(const QString &code);

    // The text of `key`. A tolerant key (and any key of a missing language) that is missing reads
    // as the empty text; a missing key that should always exist reads as the key itself, so that the
    // gap shows.
    Q_INVOKABLE QString text(const QString &key) const;
    NorvoLocalManager *texts() { return this; }

#define NORVO_DECLARE_ACCESSOR(key, tolerant) QString key() const;
    NORVO_CATALOGUE_KEYS(NORVO_DECLARE_ACCESSOR)
#undef NORVO_DECLARE_ACCESSOR

signals:
    void textsChanged();

private:
    NorvoLocalManager();
    QString m_languageCode = QStringLiteral("zh");
};
