import QtQuick
import QtQuick.Shapes

// A small drawn icon button: "close" (a cross) or "back" (a left chevron).
MouseArea {
    id: icon
    property string kind: "close"
    property color color: "black"
    property real lineWidth: 1.8
    implicitWidth: 32
    implicitHeight: 32
    cursorShape: Qt.PointingHandCursor

    Shape {
        anchors.centerIn: parent
        width: 14
        height: 14
        visible: icon.kind === "close"
        ShapePath {
            strokeColor: icon.color
            strokeWidth: icon.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathMove { x: 1; y: 1 }
            PathLine { x: 13; y: 13 }
            PathMove { x: 13; y: 1 }
            PathLine { x: 1; y: 13 }
        }
    }
    Shape {
        anchors.centerIn: parent
        width: 14
        height: 16
        visible: icon.kind === "back"
        ShapePath {
            strokeColor: icon.color
            strokeWidth: icon.lineWidth + 0.4
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathMove { x: 10; y: 1 }
            PathLine { x: 3; y: 8 }
            PathLine { x: 10; y: 15 }
        }
    }
}
