import QtQuick
import QtQuick.Controls
import Norvo

// The root window. The theme host, ThemePage, the toast host and the router nest inside it.
ApplicationWindow {
    id: root
    visible: false // shown by the window set-up once sized and titled
    width: 1080
    height: 720
    minimumWidth: 1080
    minimumHeight: 720
    title: "Norvo"

    MyAppState { id: appState }
}
