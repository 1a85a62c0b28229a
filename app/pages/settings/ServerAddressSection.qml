import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvo

// The settings page's "OpenAI-compatible server" section: the address own-key chats and the key
// check go to, a field to change it, and why a typed address was refused.
Column {
    id: section
    topPadding: 22
    spacing: 8

    ServerAddressState { id: addressState }

    Text {
        leftPadding: 4
        text: NorvoLocalManager.texts.serverAddressTitle
        color: ThemeHost.colors.secondaryTextColor
        font.pixelSize: 13
    }
    Rectangle {
        width: parent.width
        height: card.implicitHeight + 24
        radius: 10
        color: ThemeHost.colors.cardColor
        ColumnLayout {
            id: card
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 10
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: NorvoLocalManager.texts.serverAddressDesc
                color: ThemeHost.colors.secondaryTextColor
                font.pixelSize: 13
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                PersonalSheetField {
                    id: addressField
                    objectName: "serverAddressField"
                    Layout.fillWidth: true
                    implicitHeight: 40
                    font.pixelSize: 14
                    text: addressState.address
                    placeholderText: addressState.defaultAddress
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    onAccepted: addressState.apply(text)
                }
                PanelButton {
                    objectName: "serverAddressApply"
                    implicitHeight: 40
                    text: NorvoLocalManager.texts.serverAddressApply
                    onClicked: addressState.apply(addressField.text)
                }
            }
            Text {
                objectName: "serverAddressError"
                Layout.fillWidth: true
                visible: addressState.error.length > 0
                wrapMode: Text.Wrap
                text: addressState.error
                color: ThemeHost.colors.warningColor
                font.pixelSize: 13
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "serverAddressInUse"
                    Layout.fillWidth: true
                    elide: Text.ElideMiddle
                    text: addressState.inUseText
                    color: ThemeHost.colors.secondaryTextColor
                    font.pixelSize: 13
                }
                MouseArea {
                    objectName: "serverAddressReset"
                    visible: !addressState.isDefault
                    implicitWidth: resetText.implicitWidth + 8
                    implicitHeight: 28
                    cursorShape: Qt.PointingHandCursor
                    onClicked: addressState.useDefault()
                    Text {
                        id: resetText
                        anchors.centerIn: parent
                        text: NorvoLocalManager.texts.serverAddressReset
                        color: ThemeHost.colors.accentColor
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
