import QtQuick
import QtQuick.Controls
import Norvo

// The toast: white text on a dark rounded plate in the middle of the window. It lives in the
// window's overlay above every popup (dialogs, sheets, menus, the modal loading indicator), and it
// has no input handlers, so presses and clicks reach whatever lies beneath it.
Item {
    id: toastView
    objectName: "toastView"
    parent: Overlay.overlay
    anchors.fill: parent
    // Above the popups of the overlay, which stack from z 0 in the order they open.
    z: 1000000
    visible: plate.opacity > 0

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
            objectName: "toastText"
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
