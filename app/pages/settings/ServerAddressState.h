#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The settings page's "OpenAI-compatible server" section: the address that own-key chats and
// the key check use, and the user's change of it. An address must be http or https; plain http to
// another machine is taken only after the user confirms that the key would travel unencrypted;
// and some server must answer there (GET /v1/models, without the key) before it is kept.
class ServerAddressState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)
    Q_PROPERTY(QString defaultAddress READ defaultAddress CONSTANT)
    Q_PROPERTY(bool isDefault READ isDefault NOTIFY addressChanged)
    // "In use: <address>", marked when it is the default.
    Q_PROPERTY(QString inUseText READ inUseText NOTIFY addressChanged)
    // Why the last address typed was refused; "" when it was not.
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY statusChanged)

public:
    explicit ServerAddressState(QObject *parent = nullptr);

    QString address() const;
    QString defaultAddress() const;
    bool isDefault() const;
    QString inUseText() const;
    QString error() const { return m_error; }
    bool checking() const { return m_checking; }

    // Takes the typed address: refused with a message, confirmed first when it is plain http to
    // another machine, then kept once a server answers there. An empty text is the default.
    Q_INVOKABLE void apply(const QString &text);
    // Back to the build setting's address.
    Q_INVOKABLE void useDefault();

signals:
    // Only a kept address changes the field: a refusal leaves the user's text in it.
    void addressChanged();
    void statusChanged();

private:
    // Asks the address for its model list and keeps it when any HTTP reply comes.
    void probe(const QString &address);
    void keep(const QString &address);
    void refuse(const QString &message);

    QString m_error;
    bool m_checking = false;
};
