#pragma once

#include "event/EventBus.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The personal page: who is signed in, the token section (service tokens or the own key), the way
// to the settings page and sign-out. Keeps the user information fresh whenever the user comes back
// to the page.
class PersonalPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int routeKey READ routeKey WRITE setRouteKey NOTIFY routeKeyChanged)
    // The home tab shown; 2 (this page) when the page is its own route. The tabbed home tells the
    // page which tab it shows when it builds it, and every tab-select event after that.
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
    Q_PROPERTY(QString accountText READ accountText NOTIFY userChanged)
    Q_PROPERTY(QString leftToken READ leftToken NOTIFY userChanged)
    Q_PROPERTY(bool hasAppKey READ hasAppKey NOTIFY userChanged)
    Q_PROPERTY(QString maskedAppKey READ maskedAppKey NOTIFY userChanged)
    Q_PROPERTY(bool appKeyInUse READ appKeyInUse NOTIFY userChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool showRate READ showRate CONSTANT)
    Q_PROPERTY(bool desktopStyle READ desktopStyle CONSTANT)
public:
    // The group of the token section's swipe actions.
    static constexpr char swipeGroupTag[] = "personalCloseTag";

    explicit PersonalPageState(QObject *parent = nullptr);
    ~PersonalPageState() override;

    // A key for display: "" stays "", fewer than 10 characters stay whole, otherwise the first 6
    // characters, "....." and the last 3.
    static QString appKeyDoSL(const QString &key);

    int routeKey() const { return m_routeKey; }
    void setRouteKey(int key);
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    bool loading() const { return m_loading; }

    // The user name, breakable at any character ("" without user information).
    QString userName() const;
    // The e-mail address, or the stored user id when the user information has none.
    QString accountText() const;
    QString leftToken() const;
    bool hasAppKey() const;
    QString maskedAppKey() const;
    // The own key is the token source ("2"); anything else means service tokens.
    bool appKeyInUse() const;
    QString version() const;
    bool showRate() const;
    bool desktopStyle() const { return m_desktopStyle; }

    // Reloads the user information (only while a user is signed in); a failure keeps the old one.
    Q_INVOKABLE void getData();
    // A tap on a token row: asks the service to switch the token source, then reloads.
    Q_INVOKABLE void selectCharOrAppKey(bool serviceTokens);
    // The own-key row's delete action: asks for confirmation, then deletes the bound key.
    Q_INVOKABLE void addOrDeleteAppKey();
    Q_INVOKABLE void openAccount();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openChargeAppKey();
    Q_INVOKABLE void openReviewPage();
    // The sign-out row: asks for confirmation, then signs out.
    Q_INVOKABLE void signOut();

signals:
    void routeKeyChanged();
    void currentIndexChanged();
    void loadingChanged();
    void userChanged();

private:
    void setLoading(bool loading);
    void applicationResumed();
    void deleteConfirmed();
    void changeTokenReplied(bool hasReply, const QString &respCode, const QString &respMsg, const QString &failureText);

    int m_routeKey = -1;
    int m_currentIndex = 2;
    bool m_loading = false;
    // Whether a load of the user's information has started: a tab built by its first showing is
    // loaded by the showing, and its delayed first load would ask a second time.
    bool m_loadStarted = false;
    bool m_desktopStyle = false;
    EventSubscription m_tabSubscription;
};
