import QtQuick
import Norvo

// A filled button with white 16-pixel text; the whole area reacts to taps.
MouseArea {
    id: button
    property string text
    property color color: ThemeHost.colors.buttonColor
    implicitHeight: label.implicitHeight + 24
    implicitWidth: label.implicitWidth + 32
    cursorShape: Qt.PointingHandCursor

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: button.color
        opacity: button.pressed ? 0.85 : 1
    }
    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 16)
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        text: button.text
        color: "white"
        font: StyleUtil.font(StyleUtil.Title)
    }
}
