#pragma once

#include "event/EventBus.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The tabbed home: which of the three tabs (chats, prompts, personal page) is shown, the rule that
// a signed-out user may only see the chat list, and the reactions to sign-in and tab-check events.
class HomePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    // Which tabs are built: the chat list at once, the others when first shown. Each tab is a
    // whole screen (its lists, menus and controls) and starts its first refresh once built; the
    // splash has already loaded the account and the prompts for the session.
    Q_PROPERTY(QList<bool> tabsBuilt READ tabsBuilt NOTIFY tabsBuiltChanged)
public:
    static constexpr int tabCount = 3;

    explicit HomePageState(QObject *parent = nullptr);
    ~HomePageState() override;

    int currentIndex() const { return m_currentIndex; }
    QList<bool> tabsBuilt() const { return m_tabsBuilt; }

    // A tap on a bar item: signed out, anything but the chat list opens the sign-in screen.
    Q_INVOKABLE void tapTab(int index);
    // Shows tab `index` and tells the tab pages; other values are ignored.
    Q_INVOKABLE void changeTabBar(int index);
    // The page view reports the page it now shows.
    Q_INVOKABLE void _onPageChanged(int index);
    // The view of tab `index`: its page's QML file.
    Q_INVOKABLE QUrl tabSource(int index) const { return tabSourceFor(index); }
    static QUrl tabSourceFor(int index);

signals:
    void currentIndexChanged();
    void tabsBuiltChanged();

private:
    int m_currentIndex = 0;
    QList<bool> m_tabsBuilt{true, false, false};
    EventSubscription m_loginSubscription;
    EventSubscription m_checkSubscription;
};
