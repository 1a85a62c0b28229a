#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>

class ChannelMessenger;
namespace ChannelDetail {
struct EventTarget;
}

// The application's subscription to an event channel. Signals arrive on the UI thread in the
// order the host sent the events. Cancelling (or destroying) the stream ends the subscription:
// the host is told, and events still on their way are dropped.
class EventStream : public QObject {
    Q_OBJECT
public:
    ~EventStream() override;

    void cancel();
    bool isListening() const;
    QString channel() const { return m_channel; }

signals:
    void dataReceived(const QVariant &data);
    void errorReceived(const QString &code, const QString &message, const QVariant &details);
    void ended();

private:
    friend class ChannelMessenger;
    EventStream(ChannelMessenger *messenger, const QString &channel, QObject *parent);

    QPointer<ChannelMessenger> m_messenger;
    QString m_channel;
    std::shared_ptr<ChannelDetail::EventTarget> m_target;
};
