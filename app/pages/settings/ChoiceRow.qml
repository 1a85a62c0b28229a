import QtQuick
import Norvo

// One choice of the settings page: its name on the left and its options side by side on the
// right, the current one filled with the accent colour. A tap on an option picks it.
Item {
    id: row
    // { "row": catalogue key, "current": value, "options": [{ "value", "label" }, ...] }
    required property var choice
    property bool separated: false
    signal picked(string value)

    implicitHeight: 52

    Rectangle {
        visible: row.separated
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        height: 0.5
        color: ThemeHost.colors.dividerColor
    }
    Text {
        id: name
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: Math.round(row.width * 0.3) - 16
        elide: Text.ElideRight
        text: NorvoLocalManager.texts[row.choice.row] || ""
        color: ThemeHost.colors.textColor
        font.pixelSize: 15
    }
    Rectangle {
        id: options
        anchors.left: name.right
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        height: 32
        radius: 8
        color: ThemeHost.colors.fieldColor
        Row {
            anchors.fill: parent
            anchors.margins: 2
            Repeater {
                model: row.choice.options
                delegate: MouseArea {
                    id: option
                    required property var modelData
                    readonly property bool current: modelData.value === row.choice.current
                    objectName: "choice_" + row.choice.row + "_" + modelData.value
                    width: (options.width - 4) / row.choice.options.length
                    height: parent.height
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.picked(modelData.value)
                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: option.current ? ThemeHost.colors.accentColor : "transparent"
                    }
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        anchors.rightMargin: 4
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        text: NorvoLocalManager.texts[option.modelData.label] || ""
                        color: option.current ? "white" : ThemeHost.colors.textColor
                        font.pixelSize: 13
                        font.weight: option.current ? Font.DemiBold : Font.Normal
                    }
                }
            }
        }
    }
}
