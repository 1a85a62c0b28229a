#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The own-key screen: a transparent route that shows the add-key sheet, tests the typed key with
// the OpenAI usage check and stores it with the service. The key is passed along, never kept.
class ChargeAppKeyPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap params READ params WRITE setParams NOTIFY paramsChanged)
    Q_PROPERTY(QString channelType READ channelType NOTIFY paramsChanged)
    Q_PROPERTY(int routeKey MEMBER m_routeKey NOTIFY routeKeyChanged)
    Q_PROPERTY(bool clearButtonShown READ clearButtonShown WRITE setClearButtonShown NOTIFY clearButtonShownChanged)
    Q_PROPERTY(bool desktopStyle READ desktopStyle CONSTANT)
public:
    explicit ChargeAppKeyPageState(QObject *parent = nullptr);

    QVariantMap params() const { return m_params; }
    void setParams(const QVariantMap &params);
    QString channelType() const { return m_params.value(QStringLiteral("channelType")).toString(); }
    bool clearButtonShown() const { return m_clearButtonShown; }
    void setClearButtonShown(bool shown);
    bool desktopStyle() const { return m_desktopStyle; }

    // The screen has opened: the sheet appears 300 ms and then another 100 ms later.
    Q_INVOKABLE void start();
    void showBottom();
    // The sheet's button, with the text exactly as typed.
    Q_INVOKABLE void submit(const QString &key);
    void checkAppKey(const QString &key);
    void addSelfAppKey(const QString &key);
    // The sheet closed, however: the screen closes with it.
    Q_INVOKABLE void sheetClosed();

    // The local date as "yyyy-MM-dd", as the usage check wants it.
    static QString usageDate();

signals:
    void paramsChanged();
    void routeKeyChanged();
    void clearButtonShownChanged();
    void focusCleared();
    // The view shows the add-key sheet, or closes it.
    void sheetRequested();
    void sheetCloseRequested();

private:
    QVariantMap m_params;
    int m_routeKey = 0;
    bool m_clearButtonShown = false;
    bool m_desktopStyle = false;
    bool m_closed = false;
};
