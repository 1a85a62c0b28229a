#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The in-app web page: on phones an embedded browser; elsewhere, and without an address, a toast
// and the page closes.
class WebViewPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap params READ params WRITE setParams NOTIFY changed)
    Q_PROPERTY(int routeKey MEMBER m_routeKey NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(bool showsBrowser READ showsBrowser NOTIFY changed)
public:
    explicit WebViewPageState(QObject *parent = nullptr);

    QVariantMap params() const { return m_params; }
    void setParams(const QVariantMap &params);
    QString title() const { return m_title; }
    QString url() const { return m_url; }
    bool showsBrowser() const { return m_showsBrowser; }

    // Runs once the page is open: decides between the browser and toast-and-close.
    Q_INVOKABLE void open();
    // The back arrow.
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    QVariantMap m_params;
    int m_routeKey = 0;
    QString m_title;
    QString m_url;
    bool m_showsBrowser = false;
};
