#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class QQmlEngine;
class QJSEngine;

// Fetches the pages that chat messages link to and keeps what they say about themselves, once per
// address for the life of the process. Requests go through the app's HTTP client on the UI
// thread and never block it; a page that cannot be fetched or read gives no preview (and is not
// asked for again). A page is read as it arrives, at most maxPageBytes of it (so a huge page costs
// no more memory than that), and each fetch ends by its deadline whatever the server does.
class LinkPreviewFetcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr qsizetype maxPageBytes = 512 * 1024; // the rest of a longer page is not read
    // What the network layer may hold for a reply beyond what has been read from it.
    static constexpr qint64 readBufferBytes = 64 * 1024;
    // From the request to the last byte read; a page still arriving then is read as far as it came.
    static constexpr std::chrono::milliseconds defaultDeadline{15000};

    static LinkPreviewFetcher &instance();
    static LinkPreviewFetcher *create(QQmlEngine *, QJSEngine *);

    // The first web address of a message text, "" for none.
    Q_INVOKABLE static QString firstLink(const QString &text);
    // The preview of `link` when it has been fetched; an empty map otherwise (not fetched yet,
    // still on its way, or the page gave none).
    Q_INVOKABLE QVariantMap cached(const QString &link) const;
    // Starts fetching `link` unless it is cached or on its way; `fetched` follows once, later.
    // Only http and https addresses are fetched.
    Q_INVOKABLE void fetch(const QString &link);
    bool isPending(const QString &link) const { return m_pending.contains(link); }
    // Opens a web or mail address in the system's browser or mail program.
    Q_INVOKABLE bool openLink(const QString &link);

    // Tests start from an empty cache, and shorten the deadline (fetches started afterwards).
    void clearForTesting();
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

signals:
    // `preview` is empty when the page gave none.
    void fetched(const QString &link, const QVariantMap &preview);

private:
    explicit LinkPreviewFetcher(QObject *parent = nullptr);
    void finish(const QString &link, const QVariantMap &preview);

    QHash<QString, QVariantMap> m_cache;
    QSet<QString> m_pending;
    int m_generation = 0; // replies of an earlier generation (before clearForTesting) are dropped
    std::chrono::milliseconds m_deadline = defaultDeadline;
};
