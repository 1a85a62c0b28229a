import QtQuick
import Norvo

// The toast: white text on a dark rounded plate in the middle of the window. Touches pass through.
Item {
    id: toastView
    anchors.fill: parent

    Rectangle {
        id: plate
        objectName: "toastPlate"
        anchors.centerIn: parent
        width: Math.min(label.implicitWidth, toastView.width * 0.8) + 16
        height: label.implicitHeight + 8
        radius: 10
        color: "#DD000000"
        opacity: ToastUtil.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: ToastUtil.fadeDuration } }

        Text {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, toastView.width * 0.8)
            text: ToastUtil.text
            color: "white"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 16
            textFormat: Text.PlainText
        }
    }
}
