import QtQuick
import QtQuick.Controls
import Norvo

// The "md" route's page: it takes a "text" parameter and shows nothing but the background and
// the back control.
Page {
    id: page
    property var params: ({})
    property int routeKey: 0

    background: Rectangle { color: ThemeHost.colors.backgroundColor }

    NavigationIcon {
        objectName: "backControl"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        visible: XRouter.depth > 1
        kind: "back"
        color: ThemeHost.colors.textColor
        onClicked: XRouter.popRoute(page.routeKey)
    }
}
