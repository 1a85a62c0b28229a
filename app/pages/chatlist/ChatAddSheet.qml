import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvo

// The sheet that adds a chat: its name, then optionally a prompt chosen from a list. A file of its
// own, built when first asked for, so the chat list does not load its controls.
Rectangle {
    id: sheet
    required property ChatListPageState pageState
    implicitWidth: 480
    implicitHeight: sheet.pageState.promptChoices.length > 0 ? 325 : 350
    radius: 10
    color: ThemeHost.colors.sheetColor
    Component.onDestruction: sheet.pageState.sheetClosed()

    // Name page.
    ColumnLayout {
        objectName: "namePage"
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10
        visible: sheet.pageState.sheetPage === 0
        Item {
            Layout.fillWidth: true
            implicitHeight: 32
            Text {
                anchors.centerIn: parent
                text: NorvoLocalManager.texts.chatListAddChatTitle
                color: ThemeHost.colors.textColor
                font.pixelSize: 18
                font.bold: true
            }
            NavigationIcon {
                objectName: "sheetClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                kind: "close"
                color: ThemeHost.colors.textColor
                onClicked: Dialogs.closeTop()
            }
        }
        Text { text: NorvoLocalManager.texts.chatListAddChatName; color: ThemeHost.colors.textColor; font.pixelSize: 14 }
        TextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            placeholderText: NorvoLocalManager.texts.chatListAddChatNamePlace
            onPressed: sheet.pageState.nameEditing = true
            // Return adds the chat, as the button below does.
            onAccepted: {
                sheet.pageState.nameEditing = false
                sheet.pageState.commitAddChat(text)
            }
            // The sheet opens ready for the name: typing goes here at once.
            Component.onCompleted: forceActiveFocus()
            rightPadding: clearName.visible ? 36 : 12
            NavigationIcon {
                id: clearName
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: sheet.pageState.nameEditing && nameField.text.length > 0
                kind: "close"
                color: ThemeHost.colors.secondaryTextColor
                onClicked: nameField.clear()
            }
        }
        Text { text: NorvoLocalManager.texts.chatListAddChatPrompt; color: ThemeHost.colors.textColor; font.pixelSize: 14 }
        Rectangle {
            objectName: "promptSelector"
            Layout.fillWidth: true
            implicitHeight: 40
            radius: 8
            color: ThemeHost.colors.fieldColor
            Text {
                objectName: "promptSelectorText"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: arrow.left
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.pageState.chosenPromptTitle
                elide: Text.ElideRight
                color: ThemeHost.colors.textColor
                font.pixelSize: 14
            }
            Text {
                id: arrow
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: sheet.pageState.promptChoices.length > 0
                text: "›"
                color: ThemeHost.colors.secondaryTextColor
                font.pixelSize: 20
            }
            MouseArea { anchors.fill: parent; onClicked: sheet.pageState.openPromptPage() }
        }
        Text {
            Layout.fillWidth: true
            visible: sheet.pageState.promptChoices.length === 0
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
            color: ThemeHost.colors.secondaryTextColor
            font.pixelSize: 12
            linkColor: ThemeHost.colors.accentColor
            text: NorvoLocalManager.texts.chatListAddChatPromptTips + " <a href=\"prompts\"><u>" + NorvoLocalManager.texts.chatListAddChatPromptTipsClick + "</u></a>"
            onLinkActivated: sheet.pageState.goCheckPrompts()
        }
        Item { Layout.fillHeight: true }
        PanelButton {
            objectName: "addChatButton"
            Layout.fillWidth: true
            text: NorvoLocalManager.texts.chatListAddChatAdd
            onClicked: sheet.pageState.commitAddChat(nameField.text)
        }
    }

    // Prompt page.
    ColumnLayout {
        objectName: "promptPage"
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10
        visible: sheet.pageState.sheetPage === 1
        Item {
            Layout.fillWidth: true
            implicitHeight: 32
            Text {
                anchors.centerIn: parent
                text: NorvoLocalManager.texts.chatListAddChatPromptListTitle
                color: ThemeHost.colors.textColor
                font.pixelSize: 18
                font.bold: true
            }
            NavigationIcon {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                kind: "close"
                color: ThemeHost.colors.textColor
                onClicked: sheet.pageState.closePromptPage()
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(220, contentHeight)
            clip: true
            model: [{ "title": NorvoLocalManager.texts.chatListAddChatPromptNone }].concat(sheet.pageState.promptChoices)
            delegate: ItemDelegate {
                objectName: "promptChoice"
                required property int index
                required property var modelData
                width: ListView.view.width
                height: 44
                contentItem: RowLayout {
                    Text {
                        Layout.fillWidth: true
                        text: modelData.title
                        elide: Text.ElideRight
                        color: ThemeHost.colors.textColor
                        font.pixelSize: 15
                    }
                    Text {
                        visible: sheet.pageState.chosenPrompt === index - 1
                        text: "✓"
                        color: ThemeHost.colors.accentColor
                        font.pixelSize: 16
                    }
                }
                onClicked: sheet.pageState.choosePrompt(index - 1)
            }
        }
        Item { Layout.fillHeight: true }
    }
}
