import QtQuick
import QtQuick.Controls
import Norvo

// The title bar's toggle of the desktop home's chat list: a panel icon whose side column is
// outlined while the list is shown and filled while it is collapsed to the rail.
MouseArea {
    id: toggle
    property bool collapsed: false

    implicitWidth: 32
    implicitHeight: 32
    cursorShape: Qt.PointingHandCursor
    hoverEnabled: true
    opacity: enabled ? 1 : 0.35

    ToolTip.visible: containsMouse
    ToolTip.delay: 500
    ToolTip.text: collapsed ? NorvoLocalManager.texts.homeListExpand : NorvoLocalManager.texts.homeListCollapse

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: ThemeHost.colors.textColor
        opacity: toggle.pressed ? 0.12 : (toggle.containsMouse ? 0.06 : 0)
    }
    Rectangle {
        id: frame
        anchors.centerIn: parent
        width: 18
        height: 15
        radius: 3
        color: "transparent"
        border.width: 1.6
        border.color: ThemeHost.colors.textColor
        Rectangle {
            x: 0
            width: 7
            height: parent.height
            radius: 3
            color: toggle.collapsed ? ThemeHost.colors.textColor : "transparent"
        }
        Rectangle {
            x: 6
            width: 1.6
            height: parent.height
            color: ThemeHost.colors.textColor
        }
    }
}
