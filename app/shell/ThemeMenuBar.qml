import QtQuick
import QtQuick.Controls
import Norvo

// The "Tools" menu in a slim bar at the top of the window, for desktops without a menu bar of
// their own.
MenuBar {
    id: bar
    objectName: "windowMenuBar"
    required property ThemePageState pageState

    topPadding: 0
    bottomPadding: 0
    leftPadding: 6

    background: Rectangle {
        implicitHeight: 30
        color: ThemeHost.colors.cardColor
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: ThemeHost.colors.dividerColor
        }
    }

    delegate: MenuBarItem {
        id: barItem
        implicitHeight: 30
        leftPadding: 12
        rightPadding: 12
        topPadding: 0
        bottomPadding: 0
        contentItem: Text {
            text: barItem.text
            color: ThemeHost.colors.textColor
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
        }
        background: RoundedRectangle {
            radius: 4
            color: ThemeHost.colors.textColor
            opacity: barItem.highlighted ? 0.1 : 0
        }
    }

    Menu {
        objectName: "toolsMenu"
        title: bar.pageState.toolsMenuLabel
        topPadding: 6
        bottomPadding: 6
        background: Rectangle {
            implicitWidth: 200
            radius: 8
            color: ThemeHost.colors.cardColor
            border.width: 1
            border.color: ThemeHost.colors.dividerColor
        }
        delegate: MenuItem {
            id: menuItem
            implicitHeight: 32
            leftPadding: 14
            rightPadding: 14
            // The menu's actions are neither checkable nor submenus, so the style's check mark and
            // arrow never show; left out, their images are not read at start (reading them probes
            // and loads every image-format plug-in).
            indicator: null
            arrow: null
            contentItem: Text {
                text: menuItem.text
                color: menuItem.highlighted ? ThemeHost.colors.accentColor : ThemeHost.colors.textColor
                font.pixelSize: 13
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: ThemeHost.colors.accentColor
                opacity: menuItem.highlighted ? 0.1 : 0
            }
        }
        Action {
            objectName: "themeToggleAction"
            text: bar.pageState.themeToggleLabel
            onTriggered: bar.pageState.toggleTheme()
        }
        Action {
            objectName: "quitAction"
            text: bar.pageState.quitLabel
            onTriggered: bar.pageState.quit()
        }
    }
}
