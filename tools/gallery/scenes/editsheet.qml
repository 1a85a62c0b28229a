import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvo

// An edit panel built from a component: a dialog on the desktop, a rising sheet on phones.
RouterView {
    Component {
        id: namePanel
        Rectangle {
            property string heading
            implicitHeight: column.implicitHeight + 40
            radius: 10
            color: ThemeHost.colors.sheetColor
            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.margins: 20
                spacing: 16
                Text {
                    text: heading
                    color: ThemeHost.colors.textColor
                    font: StyleUtil.font(StyleUtil.HeadLine)
                }
                TextField {
                    Layout.fillWidth: true
                    placeholderText: NorvoLocalManager.texts.chatListAddChatNamePlace
                }
                PanelButton {
                    Layout.fillWidth: true
                    text: NorvoLocalManager.texts.chatListAddChatAdd
                    onClicked: Dialogs.closeTop()
                }
            }
        }
    }
    Component.onCompleted: Dialogs.showNorvoEditContentDialog(namePanel, { "heading": NorvoLocalManager.texts.chatListAddChatTitle })
}
