import QtQuick
import QtQuick.Controls
import Qt.labs.lottieqt
import Norvo

// The blocking loading indicator: a white card with the looping "x.json" animation over a barrier
// that taps do not dismiss.
Popup {
    id: loading
    objectName: "loadingDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    visible: XLoading.shown
    // Once hidden the indicator is gone at once: a fading modal barrier would still swallow the
    // user's next click (a tap on the screen that just opened, a second "+" on the chat list).
    exit: null
    Overlay.modal: Rectangle { color: "#61000000" }

    background: Item {
        // A soft shadow (0x1A000000, blur 8) drawn as fading outlines under the card.
        Repeater {
            model: 4
            Rectangle {
                required property int index
                anchors.fill: parent
                anchors.margins: -(index + 1) * 2
                radius: 8 + (index + 1) * 2
                color: "transparent"
                border.width: 2
                border.color: Qt.rgba(0, 0, 0, 0.1 * (4 - index) / 4)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "white"
        }
    }

    contentItem: Item {
        implicitWidth: 120
        implicitHeight: 120
        Keys.onBackPressed: (event) => { event.accepted = XLoading.handleBack() }
        LottieAnimation {
            id: animation
            anchors.centerIn: parent
            width: 100
            height: 100
            source: StyleUtil.assetUrl("animation/x.json")
            loops: LottieAnimation.Infinite
            autoPlay: true
            quality: LottieAnimation.HighQuality
        }
    }
    onOpened: contentItem.forceActiveFocus()
}
