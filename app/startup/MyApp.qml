import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Norvo

// The root window. From the outside in: the theme host (the window's Material theme and
// ThemeHost's colours), ThemePage, the toast overlay host and the application with its router.
ApplicationWindow {
    id: root
    visible: false // shown by the window set-up once sized and titled
    width: 1080
    height: 720
    minimumWidth: 1080
    minimumHeight: 720
    title: "Norvo"

    MyAppState { id: appState }

    // The toolkit's light or dark scheme for the built-in controls.
    Material.theme: ThemeHost.isDark ? Material.Dark : Material.Light
    Material.primary: ThemeHost.scheme.primary
    Material.accent: ThemeHost.scheme.secondary
    Material.background: ThemeHost.scheme.surface
    Material.foreground: ThemeHost.scheme.onSurface

    color: ThemeHost.colors.backgroundColor
    Behavior on color { ColorAnimation { duration: ThemeHost.changeDuration; easing.type: Easing.Linear } }

    ThemePage {
        anchors.fill: parent
        RouterView {
            anchors.fill: parent
        }
        OverlayHost {}
    }
}
