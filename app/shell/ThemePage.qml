import QtQuick
import Norvo

// Wraps the whole application and applies theme events to the theme host. Shows nothing of its own.
Item {
    id: themePage
    default property alias content: holder.data
    readonly property bool isDark: pageState.isDark

    ThemePageState { id: pageState }

    Item {
        id: holder
        anchors.fill: parent
    }
}
