import QtQuick
import Norvo

// The wide action button of the sign-in screens.
Rectangle {
    id: button
    property string text
    property string leading: ""
    signal clicked()

    implicitHeight: 50
    radius: 10
    color: ThemeHost.colors.buttonColor
    opacity: area.pressed ? 0.8 : 1

    Row {
        anchors.centerIn: parent
        spacing: 8
        Text {
            visible: button.leading !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: button.leading
            color: "white"
            font.pixelSize: 18
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: "white"
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
