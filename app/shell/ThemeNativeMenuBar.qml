import QtQuick
import Qt.labs.platform as Labs
import Norvo

// The "Tools" menu in the platform's own menu bar (macOS, Linux desktops with a global menu bar).
// Loaded only there, so other platforms never need the platform menu module.
Item {
    id: holder
    property ThemePageState pageState

    Labs.MenuBar {
        window: holder.Window.window
        Labs.Menu {
            title: holder.pageState ? holder.pageState.toolsMenuLabel : ""
            Labs.MenuItem {
                text: holder.pageState ? holder.pageState.themeToggleLabel : ""
                onTriggered: holder.pageState.toggleTheme()
            }
            Labs.MenuItem {
                text: holder.pageState ? holder.pageState.quitLabel : ""
                // Stays in "Tools": without a role, macOS would move an item named "Quit" elsewhere.
                role: Labs.MenuItem.NoRole
                onTriggered: holder.pageState.quit()
            }
        }
    }
}
