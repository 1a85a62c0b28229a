import QtQuick
import QtQuick.Controls
import Norvo

// The desktop home: the tabbed home on the left, the chosen chat (or the maker's placeholder) on
// the right, with a draggable 2-pixel divider. The left pane collapses to a rail of chat tiles
// (its title bar's toggle, Ctrl+B, or a window too narrow for both panes).
Page {
    id: page
    property var params: ({})
    property int routeKey: 0

    background: Rectangle { color: ThemeHost.colors.backgroundColor }

    DesktopHomePageState {
        id: pageState
        availableWidth: split.width
    }

    // Collapses the chat list to the rail, or restores it.
    Shortcut {
        sequences: KeyboardShortcuts.sequences("toggleList")
        onActivated: pageState.toggleList()
    }

    SplitView {
        id: split
        anchors.fill: parent
        orientation: Qt.Horizontal
        handle: Rectangle {
            objectName: "splitHandle"
            implicitWidth: 2
            color: SplitHandle.pressed || SplitHandle.hovered ? ThemeHost.colors.accentColor : ThemeHost.colors.dividerColor
        }
        // A drag ends: the width is kept, and the pane follows the state again.
        onResizingChanged: if (!resizing) {
            pageState.keepListWidth(home.width)
            home.SplitView.preferredWidth = Qt.binding(() => pageState.listWidth)
        }

        HomePage {
            id: home
            objectName: "listPane"
            routeKey: page.routeKey
            collapsible: true
            compact: pageState.railShown
            canExpand: pageState.canExpand
            onListToggled: pageState.toggleList()
            SplitView.preferredWidth: pageState.listWidth
            SplitView.minimumWidth: pageState.listMinimum
            SplitView.maximumWidth: pageState.listMaximum
        }

        Item {
            id: chatPane
            objectName: "chatPane"
            SplitView.fillWidth: true

            Rectangle {
                anchors.fill: parent
                visible: !pageState.chatListModel.hasChat
                color: ThemeHost.colors.baseColor
                Column {
                    anchors.centerIn: parent
                    spacing: 16
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Norvo"
                        color: ThemeHost.colors.textColor
                        font.pixelSize: 20
                        font.weight: Font.ExtraBold
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 5
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "A"
                            color: ThemeHost.colors.textColor
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        LocalAssetImage {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "maker_mark"
                            tint: ThemeHost.colors.textColor
                            width: 18
                            height: 18
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Application"
                            color: ThemeHost.colors.textColor
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }

            // Each choice is a new map: a fresh chat screen for it.
            Loader {
                id: chatLoader
                anchors.fill: parent
                active: pageState.chatListModel.hasChat
                property int choice: pageState.chatListModel.choice
                onChoiceChanged: if (active) { active = false; active = Qt.binding(() => pageState.chatListModel.hasChat) }
                // The map is handed over once: a later choice builds a new page instead.
                onLoaded: item.params = pageState.chatListModel.params
                sourceComponent: ChatPage {
                    showBack: false
                    routeKey: page.routeKey
                }
            }
        }
    }
}
