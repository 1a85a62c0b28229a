import QtQuick
import QtQuick.Shapes

// The personal screens' small drawn icons: "chevron" (right), "check" and "add" (a plus in a circle).
Item {
    id: icon
    property string kind: "chevron"
    property color color: "black"
    implicitWidth: kind === "add" ? 22 : 14
    implicitHeight: kind === "add" ? 22 : 14

    Shape {
        anchors.centerIn: parent
        width: 8
        height: 14
        visible: icon.kind === "chevron"
        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.8
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathMove { x: 1.5; y: 1.5 }
            PathLine { x: 6.5; y: 7 }
            PathLine { x: 1.5; y: 12.5 }
        }
    }
    Shape {
        anchors.centerIn: parent
        width: 12
        height: 10
        visible: icon.kind === "check"
        ShapePath {
            strokeColor: icon.color
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathMove { x: 1; y: 5 }
            PathLine { x: 4.5; y: 8.5 }
            PathLine { x: 11; y: 1.5 }
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: icon.kind === "add"
        radius: width / 2
        color: icon.color
        Rectangle { anchors.centerIn: parent; width: parent.width * 0.5; height: 2; radius: 1; color: "white" }
        Rectangle { anchors.centerIn: parent; width: 2; height: parent.height * 0.5; radius: 1; color: "white" }
    }
}
