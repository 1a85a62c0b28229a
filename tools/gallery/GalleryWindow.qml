import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Norvo

// The frame a scene is rendered in: the same theme host, ThemePage and overlay host as the app.
ApplicationWindow {
    id: window
    property url scene

    Material.theme: ThemeHost.isDark ? Material.Dark : Material.Light
    Material.primary: ThemeHost.scheme.primary
    Material.accent: ThemeHost.scheme.secondary
    Material.background: ThemeHost.scheme.surface
    Material.foreground: ThemeHost.scheme.onSurface
    color: ThemeHost.colors.backgroundColor

    ThemePage {
        anchors.fill: parent
        Loader {
            anchors.fill: parent
            source: window.scene
        }
        OverlayHost {}
    }
}
