#pragma once

#include "ChatListRows.h"
#include "pages/RowMenuTarget.h"
#include "ChatSearchState.h"
#include "event/EventBus.h"
#include "network/models/PromptInfo.h"
#include "network/models/SyncChatListModel.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The chat list screen's logic: keeps the list in step with the service, opens, adds and deletes
// chats, and runs the add-chat sheet (name page and prompt page).
class ChatListPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *chats READ chats CONSTANT)
    Q_PROPERTY(bool firstLoad READ firstLoad NOTIFY changed)
    Q_PROPERTY(bool syncing READ syncing NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // The home tab shown. The tabbed home tells the page which tab it shows when it builds it, and
    // every tab-select event after that.
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY changed)
    Q_PROPERTY(int routeKey READ routeKey WRITE setRouteKey NOTIFY changed)
    Q_PROPERTY(QVariantList promptChoices READ promptChoices NOTIFY sheetChanged)
    Q_PROPERTY(int chosenPrompt READ chosenPrompt NOTIFY sheetChanged) // -1: none
    Q_PROPERTY(QString chosenPromptTitle READ chosenPromptTitle NOTIFY sheetChanged)
    Q_PROPERTY(int sheetPage READ sheetPage NOTIFY sheetChanged) // 0 name page, 1 prompt page
    Q_PROPERTY(bool nameEditing READ nameEditing WRITE setNameEditing NOTIFY sheetChanged)
    Q_PROPERTY(ChatSearchState *search READ search CONSTANT)
    // The pointer is over the list: a refresh changes what the rows show, not their order, until
    // it leaves.
    Q_PROPERTY(bool pointerOverList READ pointerOverList WRITE setPointerOverList NOTIFY changed)
public:
    explicit ChatListPageState(QObject *parent = nullptr);
    ~ChatListPageState() override;

    QAbstractItemModel *chats() { return &m_rows; }
    ChatListRows &rows() { return m_rows; }
    bool firstLoad() const { return m_firstLoad; }
    bool syncing() const { return m_syncing; }
    bool empty() const { return m_rows.rowCount() == 0; }
    int currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab);
    int routeKey() const { return m_routeKey; }
    void setRouteKey(int key);
    std::optional<QString> selectedChatId() const { return m_selectedChatId; }

    QVariantList promptChoices() const;
    int chosenPrompt() const;
    QString chosenPromptTitle() const;
    int sheetPage() const { return m_sheetPage; }
    bool nameEditing() const { return m_nameEditing; }
    void setNameEditing(bool editing);
    ChatSearchState *search() { return &m_search; }
    bool pointerOverList() const { return m_pointerOverList; }
    void setPointerOverList(bool over);

    Q_INVOKABLE void syncChatList();
    Q_INVOKABLE void open(int row);
    // Opens the chat `step` rows below (or, negative, above) the open one, wrapping around the
    // list's ends; with no chat open, the first (or last) chat.
    Q_INVOKABLE void openNeighbour(int step);
    // Asks for confirmation, then deletes the chat on the service.
    Q_INVOKABLE void deleteChat(int row);
    // The right-click menu of a row: it opens on the row's chat, its entry deletes that chat
    // wherever a refresh has moved it, and it closes when the chat leaves the list.
    Q_INVOKABLE void openRowMenu(int row) { m_rowMenu.openOn(row); }
    Q_INVOKABLE void deleteMenuChat() { deleteChat(m_rowMenu.currentRow()); }
    Q_INVOKABLE void rowMenuClosed() { m_rowMenu.forget(); }
    void _deleteConfirmed(const std::optional<QString> &chatId);
    Q_INVOKABLE void addChat();
    // The sheet's add button: the name as typed.
    Q_INVOKABLE void commitAddChat(const QString &name);
    // The sheet's prompt selector and prompt page.
    Q_INVOKABLE void openPromptPage();
    Q_INVOKABLE void choosePrompt(int choice); // -1: none
    Q_INVOKABLE void closePromptPage();
    Q_INVOKABLE void goCheckPrompts();
    // The sheet closed by any means.
    Q_INVOKABLE void sheetClosed();

    // The route parameters of a chat row.
    static QVariantMap chatParams(const ChatConversationData &row);

signals:
    void changed();
    void sheetChanged();
    // The view opens the add-chat sheet, or closes it.
    void addSheetRequested();
    void addSheetCloseRequested();
    // The view shows the row menu, or closes it.
    void rowMenuRequested();
    void rowMenuCloseRequested();

private:
    void applicationResumed();
    void setSelectedChatId(const std::optional<QString> &chatId);
    // Opens a chat (pane or route); `extra` joins its route parameters.
    void openChat(const ChatConversationData &chat, const QVariantMap &extra = {});
    // Replaces the rows with the store's list after merging `reply`; false when the store failed.
    bool fillFromStore(const std::optional<SyncChatListModel> &reply);

    ChatListRows m_rows;
    RowMenuTarget m_rowMenu{m_rows, ChatListRows::ChatIdRole};
    ChatSearchState m_search;
    bool m_firstLoad = true;
    bool m_syncing = false;
    int m_currentTab = 0;
    int m_routeKey = -1;
    std::optional<QString> m_selectedChatId;
    QList<PromptInfo> m_promptChoices;
    std::optional<PromptInfo> m_chosenPrompt;
    int m_sheetPage = 0;
    bool m_nameEditing = false;
    bool m_pointerOverList = false;
    EventSubscription m_loginSubscription;
    EventSubscription m_tabSubscription;
};
