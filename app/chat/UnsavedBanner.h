#pragma once

#include <QObject>
#include <QString>

// The banner over a chat's conversation while messages are not being saved: whether it shows, its
// title and its reason (why the database refused, and how many messages wait in memory), and its
// retry control. It follows the process-wide UnsavedMessages.
class UnsavedBanner : public QObject {
    Q_OBJECT
public:
    explicit UnsavedBanner(QObject *parent = nullptr);

    bool visible() const;
    QString title() const;
    QString reason() const;
    // Writes the messages kept in memory now.
    void retry();

signals:
    void changed();
};
