#pragma once

#include "ChatListModel.h"
#include "event/EventBus.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The split home of the desktop layout: owns the selected-chat model; a chosen chat (chat-list
// event) fills the right pane, any sign-in or sign-out empties it.
class DesktopHomePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatListModel *chatListModel READ chatListModel CONSTANT)
public:
    static constexpr int listMinimumWidth = 375;
    static constexpr int listMaximumWidth = 495;

    explicit DesktopHomePageState(QObject *parent = nullptr);
    ~DesktopHomePageState() override;

    ChatListModel *chatListModel() { return &m_model; }

private:
    ChatListModel m_model;
    EventSubscription m_loginSubscription;
    EventSubscription m_chatSubscription;
};
