#pragma once

#include "ChatListModel.h"
#include "event/EventBus.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The split home of the desktop layout: owns the selected-chat model; a chosen chat (chat-list
// event) fills the right pane, any sign-in or sign-out empties it. It also sizes the two panes:
// the list keeps at least listMinimumWidth and the chat at least chatMinimumWidth; the list can be
// collapsed to a rail of chat tiles, and is when the window cannot hold both panes.
class DesktopHomePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatListModel *chatListModel READ chatListModel CONSTANT)
    // The width the split view has for both panes and the divider; set by the view.
    Q_PROPERTY(int availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    // The list pane's width: the rail's, or the kept width within its bounds.
    Q_PROPERTY(int listWidth READ listWidth NOTIFY layoutChanged)
    Q_PROPERTY(int listMinimum READ listMinimum NOTIFY layoutChanged)
    Q_PROPERTY(int listMaximum READ listMaximum NOTIFY layoutChanged)
    // Whether the list shows as the rail: collapsed by the user, or forced by a narrow window.
    Q_PROPERTY(bool railShown READ railShown NOTIFY layoutChanged)
    // Whether the list can be expanded again (the window holds both panes).
    Q_PROPERTY(bool canExpand READ canExpand NOTIFY layoutChanged)
public:
    static constexpr int listMinimumWidth = 240;
    static constexpr int chatMinimumWidth = 480;
    static constexpr int dividerWidth = 2;
    static constexpr int listInitialWidth = 375;
    static constexpr int railWidth = 64;

    explicit DesktopHomePageState(QObject *parent = nullptr);
    ~DesktopHomePageState() override;

    ChatListModel *chatListModel() { return &m_model; }

    int availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(int width);
    int listWidth() const;
    int listMinimum() const;
    int listMaximum() const;
    bool railShown() const;
    bool canExpand() const;

    // The title bar's toggle and Ctrl+B: collapses the list to the rail or restores it (kept).
    Q_INVOKABLE void toggleList();
    // Keeps the width the user dragged the divider to.
    Q_INVOKABLE void keepListWidth(int width);

signals:
    void layoutChanged();

private:
    int m_availableWidth = 0;

    ChatListModel m_model;
    EventSubscription m_loginSubscription;
    EventSubscription m_chatSubscription;
};
