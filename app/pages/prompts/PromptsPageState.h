#pragma once

#include "PromptRows.h"
#include "pages/RowMenuTarget.h"
#include "event/EventBus.h"
#include "network/models/BaseModel.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The prompt library's logic: the own prompts (kept by the prompt store and synchronised with the
// service) and the community prompts (fetched each time their tab is shown); opening the editor to
// add, change or read a prompt; deleting own prompts and installing community prompts.
class PromptsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *ownPrompts READ ownPrompts CONSTANT)
    Q_PROPERTY(QAbstractItemModel *communityPrompts READ communityPrompts CONSTANT)
    Q_PROPERTY(bool ownMode READ ownMode NOTIFY changed)
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY changed) // 0 own prompts, 1 community
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed)
    // The home tab shown. The tabbed home tells the page which tab it shows when it builds it, and
    // every tab-select event after that.
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY changed)
    Q_PROPERTY(int routeKey READ routeKey WRITE setRouteKey NOTIFY changed)
public:
    static constexpr int firstLoadDelay = 50; // ms after creation

    explicit PromptsPageState(QObject *parent = nullptr);
    ~PromptsPageState() override;

    QAbstractItemModel *ownPrompts() { return &m_own; }
    QAbstractItemModel *communityPrompts() { return &m_community; }
    PromptRows &ownRows() { return m_own; }
    PromptRows &communityRows() { return m_community; }
    bool ownMode() const { return m_ownMode; }
    int tabIndex() const { return m_ownMode ? 0 : 1; }
    bool loading() const { return m_loading; }
    // The own tab with no own prompts shows the empty view instead of the list.
    bool showEmpty() const { return m_ownMode && m_own.rowCount() == 0; }
    int currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab);
    int routeKey() const { return m_routeKey; }
    void setRouteKey(int key);

    // Synchronises the own prompts with the service.
    Q_INVOKABLE void getUserData();
    // Loads the community prompts.
    Q_INVOKABLE void getComData();
    // A tap on the tab bar: 0 own prompts, 1 community.
    Q_INVOKABLE void selectTab(int tab);

    // The editor: a new prompt, an own prompt to change, a community prompt to read.
    Q_INVOKABLE void addPrompt();
    Q_INVOKABLE void openOwn(int row);
    Q_INVOKABLE void openCommunity(int row);

    // Asks for confirmation, then deletes the own prompt of `row` on the service.
    Q_INVOKABLE void deletePrompt(int row);
    void deletePrompts(const QString &promptId);
    // The right-click menu of an own row: it opens on the row's prompt, its entry deletes that
    // prompt wherever a refresh has moved it, and it closes when the prompt leaves the list.
    Q_INVOKABLE void openRowMenu(int row) { m_rowMenu.openOn(row); }
    Q_INVOKABLE void deleteMenuPrompt() { deletePrompt(m_rowMenu.currentRow()); }
    Q_INVOKABLE void rowMenuClosed() { m_rowMenu.forget(); }
    // Installs the community prompt of `row`; an installed one does nothing.
    Q_INVOKABLE void comInstall(int row);

    // The text shown when the service refuses a deletion because a chat still uses the prompt.
    static QString usedByChatText(const QString &respMsg);

signals:
    void changed();
    // The view closes the open swipe row of the own list.
    void closeSwipeRequested();
    // The view shows the row menu, or closes it.
    void rowMenuRequested();
    void rowMenuCloseRequested();

private:
    void applicationResumed();
    void screenAboveClosed();
    // own prompts := the store's list.
    void takeStoreList();

    PromptRows m_own;
    PromptRows m_community;
    RowMenuTarget m_rowMenu{m_own, PromptRows::PromptIdRole};
    bool m_ownMode = true;
    bool m_loading = false;
    // Whether a load of the own list has started: a tab built by its first showing is loaded by
    // the showing, and its delayed first load would ask a second time.
    bool m_loadStarted = false;
    // Counts community requests and installations: a reply to an older request than the newest, or
    // to one sent before an installation finished, would show a stale "installed" state.
    quint64 m_communityGeneration = 0;
    int m_currentTab = 1;
    int m_routeKey = -1;
    EventSubscription m_tabSubscription;
    EventSubscription m_checkSubscription;
};
