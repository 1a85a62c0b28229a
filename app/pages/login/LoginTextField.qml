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
    placeholderTextColor: ThemeHost.colors.secondaryTextColor
    horizontalAlignment: centred ? TextInput.AlignHCenter : TextInput.AlignLeft
    verticalAlignment: TextInput.AlignVCenter
    echoMode: masked ? TextInput.Password : TextInput.Normal
    passwordCharacter: "\u2022"
    passwordMaskDelay: 0
    selectByMouse: true
    inputMethodHints: masked
        ? (Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhEmailCharactersOnly)
        : Qt.ImhNoAutoUppercase
    background: Rectangle {
        radius: 10
        color: ThemeHost.colors.fieldColor
        border.width: field.activeFocus ? 1 : 0
        border.color: ThemeHost.colors.dividerColor
    }
}
