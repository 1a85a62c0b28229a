import QtQuick
import QtQuick.Controls
import Norvo

// The in-app web page (route "web"): a bar with a back arrow and the title, the browser below.
Page {
    id: page
    property var params: ({})
    property int routeKey: 0

    WebViewPageState {
        id: pageState
        params: page.params
        routeKey: page.routeKey
    }

    background: Rectangle { color: ThemeHost.colors.backgroundColor }

    header: Rectangle {
        implicitHeight: 48
        color: ThemeHost.colors.backgroundColor
        NavigationIcon {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            kind: "back"
            color: ThemeHost.colors.textColor
            onClicked: pageState.close()
        }
        Text {
            anchors.centerIn: parent
            width: parent.width - 112
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: pageState.title
            color: ThemeHost.colors.textColor
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }

    // The embedded browser exists on phone builds only (WebViewBrowser.qml with QtWebView).
    Loader {
        anchors.fill: parent
        active: pageState.showsBrowser
        source: "qrc:/norvo-phone/WebViewBrowser.qml"
        onLoaded: item.url = pageState.url
    }

    Component.onCompleted: pageState.open()
}
