import QtQuick
import Norvo

// The actions of one message on desktop, shown while the pointer is over the message: its stored
// time, copy, and edit for the newest question, regenerate for the newest reply.
Rectangle {
    id: toolbar
    property var createdAt
    property bool canEdit: false
    property bool canRegenerate: false
    property bool dark: false
    // The pointer is on the toolbar (it reaches above its message).
    readonly property alias hovered: hover.hovered
    signal copyClicked()
    signal editClicked()
    signal regenerateClicked()

    implicitWidth: actions.implicitWidth + 8
    implicitHeight: 26
    radius: 6
    color: dark ? "#2A2A2A" : "white"
    border.color: dark ? "#3A3A3A" : "#E3E5E8"

    HoverHandler { id: hover }
    Timer { id: copiedTimer; interval: 1500 }

    component ToolbarButton: MouseArea {
        id: button
        property string label
        width: buttonText.implicitWidth + 12
        height: 22
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        Rectangle { anchors.fill: parent; radius: 4; color: ThemeHost.colors.textColor; opacity: button.containsMouse ? 0.08 : 0 }
        Text {
            id: buttonText
            anchors.centerIn: parent
            text: button.label
            color: ThemeHost.colors.textColor
            font.pixelSize: 12
        }
    }

    Row {
        id: actions
        anchors.centerIn: parent
        spacing: 2
        Text {
            objectName: "messageTime"
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 6
            rightPadding: 4
            text: toolbar.createdAt > 0 ? Qt.formatDateTime(new Date(toolbar.createdAt), "yyyy-MM-dd hh:mm:ss") : ""
            color: "#8A8A8A"
            font.pixelSize: 11
        }
        ToolbarButton {
            objectName: "messageCopy"
            label: copiedTimer.running ? NorvoLocalManager.texts.messageCopied : NorvoLocalManager.texts.messageCopy
            onClicked: { toolbar.copyClicked(); copiedTimer.restart() }
        }
        ToolbarButton {
            objectName: "messageEdit"
            visible: toolbar.canEdit
            label: NorvoLocalManager.texts.messageEdit
            onClicked: toolbar.editClicked()
        }
        ToolbarButton {
            objectName: "messageRegenerate"
            visible: toolbar.canRegenerate
            label: NorvoLocalManager.texts.messageRegenerate
            onClicked: toolbar.regenerateClicked()
        }
    }
}
