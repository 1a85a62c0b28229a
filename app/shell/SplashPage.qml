import QtQuick
import QtQuick.Controls
import Norvo

// The start-up screen: the logo on the background while the configuration and the account load.
Page {
    id: page
    property var params: ({})
    property int routeKey: 0

    background: Rectangle { color: ThemeHost.colors.backgroundColor }

    SplashScreenState { id: pageState }

    LocalAssetImage {
        anchors.centerIn: parent
        name: "xlogo"
        height: 72
        width: 72
        tint: ThemeHost.colors.textColor
    }

    Component.onCompleted: pageState.start()
}
