#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The link previews a chat's messages wait for: each page is asked of the process-wide fetcher
// once, and every message that links to it hears its preview.
class ReplyLinkPreviews : public QObject {
    Q_OBJECT
public:
    explicit ReplyLinkPreviews(QObject *parent = nullptr);

    // The message wants the preview of the page at `link`: `arrived` tells it at once when the
    // preview is known, later when it has been fetched, never when the page gives none.
    void request(const QString &messageId, const QString &link);

signals:
    void arrived(const QString &messageId, const QVariantMap &preview);

private:
    QHash<QString, QStringList> m_waiting; // message ids by the address they wait for
};
