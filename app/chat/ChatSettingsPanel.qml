import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Norvo

// The chat's settings, opened from its title: the prompt, the reply length and the model. A file
// of its own, built when first opened, so the chat screen does not load its controls.
Rectangle {
    id: panel
    required property ChatPageState pageState
    readonly property color accent: "#337BF6"
    readonly property bool showPrompt: panel.pageState.promptTitle.length > 0
    implicitWidth: 480
    implicitHeight: settingsColumn.implicitHeight + 40
    radius: 10
    color: ThemeHost.isDark ? "#131313" : "white"
    // The sliders and the switch in the theme's blue (the style's own accent is another colour).
    Material.accent: ThemeHost.colors.accentColor
    // Taller than the window (the own-key model choice adds to it): the content scrolls.
    Flickable {
        id: settingsScroller
        objectName: "settingsScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: settingsColumn.implicitHeight + 40
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: settingsColumn
            x: 20
            y: 20
            width: settingsScroller.width - 40
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                Text { Layout.fillWidth: true; text: NorvoLocalManager.texts.setting; color: ThemeHost.colors.textColor; font.pixelSize: 18; font.bold: true }
                NavigationIcon { kind: "close"; color: ThemeHost.colors.textColor; onClicked: Dialogs.closeTop() }
            }
            Text { visible: showPrompt; text: "Prompt"; color: ThemeHost.colors.textColor; font.pixelSize: 14; font.bold: true }
            Rectangle {
                visible: showPrompt
                Layout.fillWidth: true
                implicitHeight: 40
                radius: 8
                color: ThemeHost.colors.fieldColor
                Text { anchors.left: parent.left; anchors.leftMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: panel.pageState.promptTitle; color: ThemeHost.colors.textColor; font.pixelSize: 14 }
                Text { anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: "›"; color: ThemeHost.colors.secondaryTextColor; font.pixelSize: 20 }
                MouseArea { objectName: "settingsPromptRow"; anchors.fill: parent; onClicked: { Dialogs.closeTop(); panel.pageState.openPromptEditor() } }
            }
            Text { text: NorvoLocalManager.texts.limitation; color: ThemeHost.colors.textColor; font.pixelSize: 14; font.bold: true }
            RowLayout {
                Layout.fillWidth: true
                Text { Layout.fillWidth: true; text: "max_tokens"; color: ThemeHost.colors.textColor; font.pixelSize: 14 }
                Rectangle {
                    implicitWidth: tokensText.implicitWidth + 20
                    implicitHeight: 28
                    radius: 6
                    color: ThemeHost.colors.fieldColor
                    Text { id: tokensText; anchors.centerIn: parent; text: panel.pageState.maxTokens; color: ThemeHost.colors.textColor; font.pixelSize: 14 }
                }
            }
            Slider {
                id: slider
                objectName: "maxTokensSlider"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: panel.pageState.sliderPosition
                onMoved: panel.pageState.setSliderPosition(value)
                background: Rectangle {
                    x: slider.leftPadding
                    y: slider.topPadding + slider.availableHeight / 2 - 2
                    width: slider.availableWidth
                    height: 4
                    radius: 2
                    color: ThemeHost.colors.trackColor
                    Rectangle { width: slider.visualPosition * parent.width; height: parent.height; radius: 2; color: panel.accent }
                }
            }
            Text { Layout.fillWidth: true; wrapMode: Text.Wrap; text: NorvoLocalManager.texts.maxTokens; color: ThemeHost.colors.secondaryTextColor; font.pixelSize: 12 }
            ChatModelSection { Layout.fillWidth: true; settings: panel.pageState.modelSettings }
            PanelButton { objectName: "settingsSave"; Layout.fillWidth: true; text: NorvoLocalManager.texts.save; onClicked: panel.pageState.saveMaxTokens() }
        }
    }
}
