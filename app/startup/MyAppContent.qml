import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Norvo

// The application inside the root window, from the outside in: the window's Material theme,
// ThemePage, the router and the overlay host (dialogs, toast, loading indicator).
Item {
    id: content
    required property Window appWindow

    // The toolkit's light or dark scheme for the built-in controls, set on the window so that
    // popups in the window's overlay follow it as well.
    Binding { target: content.appWindow; property: "Material.theme"; value: ThemeHost.isDark ? Material.Dark : Material.Light }
    Binding { target: content.appWindow; property: "Material.primary"; value: ThemeHost.scheme.primary }
    Binding { target: content.appWindow; property: "Material.accent"; value: ThemeHost.scheme.secondary }
    Binding { target: content.appWindow; property: "Material.background"; value: ThemeHost.scheme.surface }
    Binding { target: content.appWindow; property: "Material.foreground"; value: ThemeHost.scheme.onSurface }

    ThemePage {
        anchors.fill: parent
        RouterView {
            anchors.fill: parent
        }
        OverlayHost {}
    }
}
