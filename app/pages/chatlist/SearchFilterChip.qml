import QtQuick
import Norvo

// One choice of a search filter: a small rounded label, filled when chosen.
Rectangle {
    id: chip
    property alias text: label.text
    property bool checked: false
    signal clicked()

    width: Math.min(label.implicitWidth, 140) + 20
    height: 26
    radius: 13
    opacity: enabled ? 1 : 0.4
    color: checked ? ThemeHost.colors.accentColor : "transparent"
    border.width: checked ? 0 : 1
    border.color: ThemeHost.colors.dividerColor

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, 140)
        elide: Text.ElideRight
        color: chip.checked ? "white" : ThemeHost.colors.textColor
        font.pixelSize: 12
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
}
