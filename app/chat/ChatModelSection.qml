import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Norvo

// The own-key part of the chat settings popup: the model (the server's list, or a name typed in
// the field) and the optional temperature. Shown only while the own key is in use.
ColumnLayout {
    id: section
    required property ChatModelSettings settings
    readonly property color accent: "#337BF6"
    visible: settings.available
    spacing: 8
    // The switch and the slider in the theme's blue (the style's own accent is another colour).
    Material.accent: ThemeHost.colors.accentColor

    // The popup's content is made afresh each time it opens.
    Component.onCompleted: settings.load()

    RowLayout {
        Layout.fillWidth: true
        Text {
            Layout.fillWidth: true
            text: NorvoLocalManager.texts.chatModelTitle
            color: ThemeHost.colors.textColor
            font.pixelSize: 14
            font.bold: true
        }
        MouseArea {
            objectName: "modelRefresh"
            implicitWidth: refreshText.implicitWidth + 8
            implicitHeight: 24
            enabled: !section.settings.loadingModels
            cursorShape: Qt.PointingHandCursor
            onClicked: section.settings.refreshModels()
            Text {
                id: refreshText
                anchors.centerIn: parent
                text: "⟳ " + NorvoLocalManager.texts.chatModelRefresh
                color: section.accent
                opacity: parent.enabled ? 1 : 0.5
                font.pixelSize: 13
            }
        }
    }
    PersonalSheetField {
        objectName: "modelField"
        Layout.fillWidth: true
        implicitHeight: 38
        font.pixelSize: 14
        text: section.settings.model
        placeholderText: section.settings.defaultModel
        onTextEdited: section.settings.setModel(text)
    }
    Text {
        objectName: "modelListMessage"
        Layout.fillWidth: true
        visible: text.length > 0
        wrapMode: Text.Wrap
        text: section.settings.listMessage
        color: ThemeHost.colors.secondaryTextColor
        font.pixelSize: 12
    }
    ListView {
        id: modelList
        objectName: "modelList"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 4 * 32)
        visible: count > 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: section.settings.models
        ScrollBar.vertical: ScrollBar {}
        delegate: MouseArea {
            id: modelRow
            required property string modelData
            readonly property bool chosen: modelData === section.settings.model
            objectName: "modelRow_" + modelData
            width: ListView.view.width
            height: 32
            cursorShape: Qt.PointingHandCursor
            onClicked: section.settings.setModel(modelData)
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: modelRow.chosen ? Qt.rgba(0x33 / 255, 0x7B / 255, 0xF6 / 255, 0.14) : "transparent"
            }
            Text {
                anchors.left: parent.left
                anchors.right: check.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: modelRow.modelData
                color: modelRow.chosen ? section.accent : ThemeHost.colors.textColor
                font.pixelSize: 14
            }
            Text {
                id: check
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: modelRow.chosen
                text: "✓"
                color: section.accent
                font.pixelSize: 14
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Text {
            text: NorvoLocalManager.texts.chatTemperature
            color: ThemeHost.colors.textColor
            font.pixelSize: 14
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "temperatureValue"
            text: section.settings.temperatureText
            color: ThemeHost.colors.secondaryTextColor
            font.pixelSize: 14
        }
        Switch {
            objectName: "temperatureSwitch"
            checked: section.settings.temperatureOn
            onToggled: section.settings.setTemperatureOn(checked)
        }
    }
    Slider {
        id: temperatureSlider
        objectName: "temperatureSlider"
        Layout.fillWidth: true
        visible: section.settings.temperatureOn
        from: section.settings.minTemperature
        to: section.settings.maxTemperature
        stepSize: 0.1
        snapMode: Slider.SnapAlways
        value: section.settings.temperature
        onMoved: section.settings.setTemperature(value)
        background: Rectangle {
            x: temperatureSlider.leftPadding
            y: temperatureSlider.topPadding + temperatureSlider.availableHeight / 2 - 2
            width: temperatureSlider.availableWidth
            height: 4
            radius: 2
            color: ThemeHost.colors.trackColor
            Rectangle { width: temperatureSlider.visualPosition * parent.width; height: parent.height; radius: 2; color: section.accent }
        }
    }
}
