import QtQuick
import QtQuick.Controls
import Norvo

// Stands in for a screen whose page is not built yet; it names the page class.
Page {
    id: page
    property var params: ({})
    property int routeKey: 0
    property string pageClass: ""

    background: Rectangle { color: ThemeHost.colors.backgroundColor }

    Column {
        anchors.centerIn: parent
        spacing: 12
        LocalAssetImage {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "xlogo"
            width: 72
            height: 72
            tint: ThemeHost.colors.textColor
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.pageClass
            color: ThemeHost.colors.secondaryTextColor
            font: StyleUtil.font(StyleUtil.SubHeadLine)
        }
    }

    NavigationIcon {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        visible: XRouter.depth > 1
        kind: "back"
        color: ThemeHost.colors.textColor
        onClicked: XRouter.popRoute(page.routeKey)
    }
}
