import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvo

// The list of keyboard shortcuts (Ctrl+/ opens it; Escape or a click outside closes it).
Popup {
    id: panel
    objectName: "shortcutsPanel"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 32 : 480)
    modal: true
    dim: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 10; color: ThemeHost.colors.cardColor; border.color: ThemeHost.colors.dividerColor }

    contentItem: ColumnLayout {
        spacing: 10
        Text {
            objectName: "shortcutsTitle"
            text: NorvoLocalManager.texts.shortcutsTitle
            color: ThemeHost.colors.textColor
            font.pixelSize: 18
            font.bold: true
        }
        Repeater {
            model: KeyboardShortcuts.rows
            delegate: RowLayout {
                required property var modelData
                objectName: "shortcutRow_" + modelData.action
                Layout.fillWidth: true
                spacing: 16
                Text {
                    Layout.fillWidth: true
                    text: modelData.label
                    color: ThemeHost.colors.textColor
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                Rectangle {
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    implicitWidth: keysText.implicitWidth + 12
                    implicitHeight: keysText.implicitHeight + 6
                    radius: 4
                    color: ThemeHost.colors.fieldColor
                    Text {
                        id: keysText
                        anchors.centerIn: parent
                        text: modelData.keys
                        color: ThemeHost.colors.textColor
                        font.pixelSize: 13
                        font.family: "monospace"
                    }
                }
            }
        }
    }
}
