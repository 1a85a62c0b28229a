import QtQuick
import QtQuick.Controls
import Norvo

// An entry field of the sign-in screens: a rounded field with a hint; masked with "•" for passwords.
TextField {
    id: field
    property bool masked: false
    property bool centred: false

    implicitHeight: 50
    leftPadding: 16
    rightPadding: 16
    font.pixelSize: 16
    color: ThemeHost.colors.textColor
    // The hint is drawn here, in place, rather than by the style's floating label.
    placeholderTextColor: "transparent"
    horizontalAlignment: centred ? TextInput.AlignHCenter : TextInput.AlignLeft
    verticalAlignment: TextInput.AlignVCenter
    topPadding: 0
    bottomPadding: 0
    echoMode: masked ? TextInput.Password : TextInput.Normal
    passwordCharacter: "\u2022"
    passwordMaskDelay: 0
    selectByMouse: true
    inputMethodHints: masked
        ? (Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhEmailCharactersOnly)
        : Qt.ImhNoAutoUppercase
    background: Rectangle {
        radius: 10
        color: ThemeHost.colors.cardColor
        border.width: 1
        border.color: field.activeFocus ? ThemeHost.colors.secondaryTextColor : ThemeHost.colors.dividerColor
        Text {
            anchors.fill: parent
            anchors.leftMargin: field.leftPadding
            anchors.rightMargin: field.rightPadding
            visible: field.text.length === 0 && field.preeditText.length === 0
            text: field.placeholderText
            color: ThemeHost.colors.secondaryTextColor
            font: field.font
            elide: Text.ElideRight
            horizontalAlignment: field.centred ? Text.AlignHCenter : Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
        }
    }
}
