import QtQuick
import QtQuick.Controls
import Norvo

// The one-line field of the personal sheets: plain text, shown unmasked, with a clear button inside
// it while `clearShown` is set and the field holds text.
TextField {
    id: field
    property bool clearShown: false
    implicitHeight: 46
    leftPadding: 14
    rightPadding: clearButton.visible ? 40 : 14
    color: ThemeHost.colors.textColor
    placeholderTextColor: ThemeHost.colors.secondaryTextColor
    font.pixelSize: 15
    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    selectByMouse: true
    background: Rectangle {
        radius: 10
        color: ThemeHost.colors.fieldColor
        border.width: field.activeFocus ? 1 : 0
        border.color: "#337BF6"
    }
    NavigationIcon {
        id: clearButton
        objectName: "clearButton"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        visible: field.clearShown && field.text.length > 0
        kind: "close"
        lineWidth: 1.5
        color: ThemeHost.colors.secondaryTextColor
        onClicked: field.clear()
    }
}
