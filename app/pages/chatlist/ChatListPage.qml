import QtQuick
import QtQuick.Controls
import Norvo

// The list of the signed-in user's chats: title bar, rows (swipe or right-click to delete), the
// empty view and the add-chat sheet.
Page {
    id: page
    property var params: ({})
    property int routeKey: 0
    // The home tab shown, which the tabbed home sets when it builds its tabs.
    property alias homeTab: pageState.currentTab
    property int sheetId: -1
    // The rows shown: the state's (the gallery passes a sample list).
    property var rowModel: pageState.chats
    readonly property bool sample: rowModel !== pageState.chats
    readonly property bool blank: !sample && pageState.firstLoad
    readonly property bool listEmpty: sample ? rowModel.count === 0 : pageState.empty
    // In the desktop home: the title bar offers the toggle that collapses the list to the rail.
    property bool collapsible: false
    // Shown as the rail: the chats' tiles only, under the toggle that restores the list.
    property bool compact: false
    // Whether the toggle may restore the list (the window holds both panes).
    property bool canExpand: true
    signal listToggled()

    background: Rectangle { color: ThemeHost.colors.backgroundColor }

    ChatListPageState {
        id: pageState
        routeKey: page.routeKey
        pointerOverList: listHover.hovered
        // Built from its own file when first asked for: the list does not load the sheet's controls.
        onAddSheetRequested: page.sheetId = Dialogs.showNorvoEditContentDialog("qrc:/Norvo/ChatAddSheet.qml",
                                                                               { "pageState": pageState })
        onAddSheetCloseRequested: if (page.sheetId >= 0) Dialogs.close(page.sheetId)
        onRowMenuRequested: {
            rowMenu.active = true
            rowMenu.item.popup()
        }
        onRowMenuCloseRequested: if (rowMenu.item) rowMenu.item.close()
    }

    header: Item {
        id: titleBar
        implicitHeight: 52
        // What the title may take: the bar less the controls on its wider side, on both sides.
        readonly property real titleRoom: width - 2 * Math.max(logo.x + logo.width, width - addButton.x) - 8
        ListToggle {
            id: listToggle
            objectName: "listToggle"
            visible: page.collapsible
            anchors.left: parent.left
            anchors.leftMargin: page.compact ? (parent.width - width) / 2 : 6
            anchors.verticalCenter: parent.verticalCenter
            collapsed: page.compact
            enabled: !page.compact || page.canExpand
            onClicked: page.listToggled()
        }
        LocalAssetImage {
            id: logo
            visible: !page.compact
            anchors.left: page.collapsible ? listToggle.right : parent.left
            anchors.leftMargin: page.collapsible ? 6 : 16
            anchors.verticalCenter: parent.verticalCenter
            name: "xlogo"
            width: 19
            height: 19
            tint: ThemeHost.colors.textColor
        }
        Row {
            visible: !page.compact
            anchors.centerIn: parent
            spacing: 6
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                visible: pageState.syncing
                running: pageState.syncing
                width: 18
                height: 18
            }
            Text {
                objectName: "title"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, titleBar.titleRoom - (pageState.syncing ? 24 : 0))
                elide: Text.ElideRight
                text: pageState.syncing ? NorvoLocalManager.texts.chatListSync : NorvoLocalManager.texts.chatListTitle
                color: ThemeHost.colors.textColor
                font.pixelSize: 18
                font.bold: true
            }
        }
        MouseArea {
            id: addButton
            objectName: "addButton"
            visible: !page.compact
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            cursorShape: Qt.PointingHandCursor
            onClicked: pageState.addChat()
            // A thin plus of two lines: a light weight of the text font would map a font file
            // of its own for this one glyph.
            Item {
                objectName: "addPlus"
                x: 8
                y: 9
                width: 18
                height: 18
                Rectangle { x: 9; width: 1; height: parent.height; color: ThemeHost.colors.textColor }
                Rectangle { y: 8; width: parent.width; height: 1; color: ThemeHost.colors.textColor }
            }
        }
    }

    // Ctrl+F (the platform's find key) goes to the search field.
    Shortcut {
        sequences: KeyboardShortcuts.sequences("search")
        enabled: page.visible
        onActivated: searchBar.focusField()
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("newChat")
        enabled: page.visible
        onActivated: pageState.addChat()
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("nextChat")
        enabled: page.visible
        onActivated: pageState.openNeighbour(1)
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("previousChat")
        enabled: page.visible
        onActivated: pageState.openNeighbour(-1)
    }

    ChatSearchBar {
        id: searchBar
        search: pageState.search
        anchors.top: parent.top
        width: parent.width
        // The narrow rail of chat tiles has no room for a search field.
        visible: !page.compact
        height: visible ? implicitHeight : 0
    }

    // Built when the first query is typed.
    Loader {
        anchors.top: searchBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        active: pageState.search.used
        visible: pageState.search.active
        sourceComponent: ChatSearchResults {
            objectName: "searchView"
            search: pageState.search
        }
    }

    ListView {
        id: list
        objectName: "chatList"
        anchors.top: searchBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: !page.blank && !page.listEmpty && !pageState.search.active
        model: page.rowModel
        clip: true
        // Only the rows in view are made: the list's default would make some five more out of
        // sight, each a swipe row with its own texts.
        cacheBuffer: 0
        boundsBehavior: Flickable.DragAndOvershootBounds
        onMovementStarted: if (list.openRow) list.openRow.swipe.close()
        property var openRow: null
        HoverHandler { id: listHover }

        delegate: SwipeDelegate {
            id: row
            objectName: "chatRow"
            required property int index
            required property string chatName
            required property string initial
            required property string shortMsg
            required property bool selected
            required property bool isLast
            width: ListView.view.width
            height: page.compact ? 56 : 70
            padding: 0
            swipe.enabled: !page.compact
            ToolTip.visible: page.compact && hovered
            ToolTip.text: chatName
            ToolTip.delay: 500
            swipe.onOpened: { if (list.openRow && list.openRow !== row) list.openRow.swipe.close(); list.openRow = row }

            background: Rectangle {
                color: row.selected ? Qt.rgba(ThemeHost.colors.tileColor.r, ThemeHost.colors.tileColor.g, ThemeHost.colors.tileColor.b, 25 / 255)
                                    : (row.hovered ? ThemeHost.colors.cardColor : ThemeHost.colors.backgroundColor)
            }
            contentItem: Item {
                RoundedRectangle {
                    id: tile
                    objectName: "chatTile"
                    x: page.compact ? (parent.width - width) / 2 : 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    radius: 10
                    color: ThemeHost.colors.tileColor
                    Text {
                        anchors.centerIn: parent
                        text: row.initial
                        color: "white"
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                    }
                }
                Column {
                    visible: !page.compact
                    anchors.left: tile.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        width: parent.width
                        text: row.chatName
                        color: ThemeHost.colors.textColor
                        font.pixelSize: 16
                        font.bold: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        wrapMode: Text.WrapAnywhere
                    }
                    Text {
                        objectName: "chatShortMsg"
                        width: parent.width
                        text: row.shortMsg
                        color: ThemeHost.colors.secondaryTextColor
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        wrapMode: Text.WrapAnywhere
                    }
                }
                Rectangle {
                    visible: !row.isLast && !page.compact
                    anchors.bottom: parent.bottom
                    x: 68
                    width: parent.width - 68
                    height: 0.5
                    color: ThemeHost.colors.dividerColor
                }
            }
            swipe.right: Rectangle {
                objectName: "swipeDelete"
                width: 80
                height: row.height
                anchors.right: parent.right
                color: "#E02020"
                Text {
                    anchors.centerIn: parent
                    text: NorvoLocalManager.texts.chatListDelete
                    color: "white"
                    font.pixelSize: 15
                }
                // The swipe delegate takes the presses on its revealed actions for itself and
                // reports a click through its attached signal (a MouseArea here never gets one).
                SwipeDelegate.onClicked: { row.swipe.close(); pageState.deleteChat(row.index) }
            }
            onClicked: {
                if (list.openRow) list.openRow.swipe.close()
                pageState.open(index)
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: pageState.openRowMenu(row.index)
            }
        }
    }

    // Built at the first right-click: most sessions never open it.
    Loader {
        id: rowMenu
        active: false
        sourceComponent: Menu {
            objectName: "rowMenu"
            width: 100
            onClosed: pageState.rowMenuClosed()
            background: Rectangle {
                implicitWidth: 100
                color: ThemeHost.colors.cardColor
                border.color: ThemeHost.colors.dividerColor
                border.width: 1
                radius: 10
            }
            MenuItem {
                objectName: "deleteMenuItem"
                text: NorvoLocalManager.texts.chatListDelete
                onTriggered: pageState.deleteMenuChat()
            }
        }
    }

    // The empty list's view is made only while it shows.
    Loader {
        anchors.centerIn: parent
        active: !page.blank && page.listEmpty && !page.compact && !pageState.search.active
        sourceComponent: Column {
            objectName: "emptyView"
            spacing: 16
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: NorvoLocalManager.texts.chatListEmpty
                color: ThemeHost.colors.secondaryTextColor
                font.pixelSize: 15
            }
            Rectangle {
                objectName: "emptyAddButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: emptyLabel.implicitWidth + 40
                height: 40
                radius: 20
                color: ThemeHost.colors.accentColor
                Text {
                    id: emptyLabel
                    anchors.centerIn: parent
                    text: "+  " + NorvoLocalManager.texts.chatListEmptyBtn
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: pageState.addChat() }
            }
        }
    }
}
