import QtQuick
import Norvo

// One tappable row of a personal card: content on the left, an optional chevron on the right, and a
// hairline under it unless it is the card's last row.
MouseArea {
    id: row
    property bool chevron: true
    property bool last: true
    default property alias content: holder.data
    width: parent ? parent.width : 0
    implicitHeight: 56
    cursorShape: Qt.PointingHandCursor
    hoverEnabled: true

    Rectangle {
        anchors.fill: parent
        color: ThemeHost.colors.textColor
        opacity: row.pressed ? 0.08 : (row.containsMouse ? 0.04 : 0)
    }
    Item {
        id: holder
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: arrow.visible ? arrow.left : parent.right
        anchors.rightMargin: 12
        anchors.top: parent.top
        anchors.bottom: parent.bottom
    }
    PersonalIcon {
        id: arrow
        visible: row.chevron
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        kind: "chevron"
        color: ThemeHost.colors.secondaryTextColor
    }
    Rectangle {
        visible: !row.last
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: parent.right
        height: 0.5
        color: ThemeHost.colors.dividerColor
    }
}
