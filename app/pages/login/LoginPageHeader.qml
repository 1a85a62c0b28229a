import QtQuick
import Norvo

// The top of the later sign-in screens: the back control (a close icon on the desktop layout, a
// back arrow elsewhere), the title and the explanation.
Column {
    id: header
    property bool desktopStyle: false
    // How far the back control sits left of the column (it stays near the surface's edge).
    property real backOffset: 0
    property string title
    property string description
    signal back()

    spacing: 12

    Item {
        width: parent.width
        height: 44
        NavigationIcon {
            objectName: "backControl"
            anchors.left: parent.left
            anchors.leftMargin: -header.backOffset
            anchors.verticalCenter: parent.verticalCenter
            kind: header.desktopStyle ? "close" : "back"
            color: ThemeHost.colors.textColor
            onClicked: header.back()
        }
    }
    Text {
        width: parent.width
        wrapMode: Text.WordWrap
        text: header.title
        color: ThemeHost.colors.textColor
        font.pixelSize: 24
        font.weight: Font.Bold
    }
    Text {
        width: parent.width
        wrapMode: Text.WordWrap
        text: header.description
        color: ThemeHost.colors.secondaryTextColor
        font.pixelSize: 14
        lineHeight: 1.2
    }
}
