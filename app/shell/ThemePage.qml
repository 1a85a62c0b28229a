import QtQuick
import Norvo

// Wraps the whole application and applies theme events to the theme host. On macOS and Linux it
// also installs the "Tools" menu: in the platform's menu bar where there is one, otherwise in a
// bar at the top of the window above the application. On Windows and phones it shows nothing.
Item {
    id: themePage
    default property alias content: holder.data
    readonly property bool isDark: themeState.isDark

    ThemePageState { id: themeState }

    Loader {
        objectName: "nativeMenuBar"
        active: themeState.hasMenu && themeState.usesNativeMenuBar
        source: "qrc:/Norvo/ThemeNativeMenuBar.qml"
        onLoaded: item.pageState = themeState
    }

    Loader {
        id: windowMenuBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        active: themeState.hasMenu && !themeState.usesNativeMenuBar
        sourceComponent: Component {
            ThemeMenuBar { pageState: themeState }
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
