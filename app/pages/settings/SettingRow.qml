import QtQuick
import QtQuick.Shapes
import Norvo

// One row of a settings card: its text and a chevron, 44 high; a tap anywhere on it runs it.
MouseArea {
    id: row
    property string text
    // A hairline above the row, for every row of a card but the first.
    property bool separated: false

    implicitHeight: 44
    cursorShape: Qt.PointingHandCursor
    hoverEnabled: true

    Rectangle {
        anchors.fill: parent
        color: ThemeHost.colors.textColor
        opacity: row.pressed ? 0.08 : (row.containsMouse ? 0.04 : 0)
    }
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
        anchors.left: parent.left
        anchors.right: chevron.left
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        text: row.text
        color: ThemeHost.colors.textColor
        font.pixelSize: 15
    }
    Shape {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 7
        height: 12
        ShapePath {
            strokeColor: ThemeHost.colors.secondaryTextColor
            strokeWidth: 1.6
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathMove { x: 1; y: 1 }
            PathLine { x: 6; y: 6 }
            PathLine { x: 1; y: 11 }
        }
    }
}
