#pragma once

#include <QObject>
#include <QString>

// Tells the screens that show the chat list when a chat's short message was stored, so that its
// row shows it at once (a cleared chat, a new message) without reading the whole list again.
class ShortMessageChanges : public QObject {
    Q_OBJECT
public:
    static ShortMessageChanges &instance();

signals:
    void stored(const QString &chatId, const QString &shortMsg);

private:
    ShortMessageChanges() = default;
};
