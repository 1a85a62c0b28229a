import QtQuick
import Norvo

// The re-send control: "N S" while counting down, the refresh icon and the re-send text when idle.
Rectangle {
    id: root
    signal resend()
    readonly property alias remainingSeconds: countdown.remainingSeconds

    implicitWidth: 120
    implicitHeight: 35
    radius: 10
    color: ThemeHost.colors.buttonColor

    TimeCountdownState {
        id: countdown
        onResendRequested: root.resend()
    }

    Text {
        anchors.centerIn: parent
        visible: countdown.remainingSeconds >= 1
        text: countdown.face
        color: "white"
        font.pixelSize: 13
        font.bold: true
    }
    Row {
        anchors.centerIn: parent
        visible: countdown.remainingSeconds === 0
        spacing: 8
        Text {
            // a refresh arrow
            anchors.verticalCenter: parent.verticalCenter
            text: "\u21BB"
            color: "white"
            font.pixelSize: 16
            font.bold: true
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: NorvoLocalManager.texts.emailCodeResent
            color: "white"
            font.pixelSize: 13
            font.bold: true
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: countdown.remainingSeconds === 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: countdown.tap()
    }
}
