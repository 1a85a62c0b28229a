import QtQuick
import Norvo

// Wraps the whole application and applies theme events to the theme host. On macOS and Linux it
// also installs the "Tools" menu: in the platform's menu bar where there is one, otherwise in a
// bar at the top of the window above the application. On Windows and phones it shows nothing.
Item {
    id: themePage
    default property alias content: holder.data
    readonly property bool isDark: pageState.isDark

    ThemePageState { id: pageState }

    Loader {
        objectName: "nativeMenuBar"
        active: pageState.hasMenu && pageState.usesNativeMenuBar
        source: "qrc:/Norvo/ThemeNativeMenuBar.qml"
        onLoaded: item.pageState = pageState
    }

    Loader {
        id: windowMenuBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        active: pageState.hasMenu && !pageState.usesNativeMenuBar
        sourceComponent: Component {
            ThemeMenuBar { pageState: pageState }
        }
    }

    Item {
        id: holder
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: windowMenuBar.active ? windowMenuBar.bottom : parent.top
    }
}
