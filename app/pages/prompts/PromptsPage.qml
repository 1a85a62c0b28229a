import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Norvo

// The prompt library: the own prompts and the community prompts under a two-tab bar. Own rows are
// deleted by a swipe or a right-click; community rows have an install button.
Page {
    id: page
    property var params: ({})
    property int routeKey: 0
    // The home tab shown, which the tabbed home sets when it builds its tabs.
    property alias homeTab: pageState.currentTab
    // The rows shown: the state's (the gallery passes sample lists and the tab to show).
    property var ownModel: pageState.ownPrompts
    property var communityModel: pageState.communityPrompts
    property int sampleTab: -1
    readonly property int shownTab: sampleTab >= 0 ? sampleTab : pageState.tabIndex
    readonly property bool sample: ownModel !== pageState.ownPrompts
    readonly property bool showEmpty: shownTab === 0 && (sample ? ownModel.count === 0 : pageState.showEmpty)

    background: Rectangle { color: ThemeHost.colors.backgroundColor }

    PromptsPageState {
        id: pageState
        objectName: "promptsState"
        routeKey: page.routeKey
        onCloseSwipeRequested: if (list.openRow) list.openRow.swipe.close()
        onRowMenuRequested: rowMenu.popup()
        onRowMenuCloseRequested: rowMenu.close()
    }

    header: Column {
        Item {
            id: titleBar
            width: parent.width
            height: 56
            // What the centred title may take: clear of the logo and the add button on both sides.
            readonly property real titleRoom: width - 2 * (width - addPromptButton.x) - 8
            LocalAssetImage {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "xlogo"
                width: 19
                height: 19
                tint: ThemeHost.colors.textColor
            }
            Row {
                anchors.centerIn: parent
                spacing: 6
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: pageState.loading
                    running: pageState.loading
                    width: 18
                    height: 18
                }
                Text {
                    objectName: "title"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, titleBar.titleRoom - (pageState.loading ? 24 : 0))
                    elide: Text.ElideRight
                    text: pageState.loading ? NorvoLocalManager.texts.promptsSync : NorvoLocalManager.texts.promptsTitle
                    color: ThemeHost.colors.textColor
                    font.pixelSize: 18
                    font.bold: true
                }
            }
            MouseArea {
                id: addPromptButton
                objectName: "addButton"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                cursorShape: Qt.PointingHandCursor
                onClicked: pageState.addPrompt()
                Text {
                    anchors.centerIn: parent
                    text: "+"
                    color: ThemeHost.colors.textColor
                    font.pixelSize: 28
                    font.weight: Font.Light
                }
            }
        }
        // The tab bar: two labels packed to the left and the underline of the selected one.
        Item {
            id: tabBar
            width: parent.width
            height: 30
            Row {
                id: tabRow
                x: 6
                height: parent.height
                Repeater {
                    id: tabRepeater
                    model: [NorvoLocalManager.texts.promptsYours, NorvoLocalManager.texts.promptsCom]
                    MouseArea {
                        required property int index
                        required property string modelData
                        objectName: "promptsTab" + index
                        width: tabLabel.implicitWidth + 24
                        height: tabRow.height
                        cursorShape: Qt.PointingHandCursor
                        onClicked: pageState.selectTab(index)
                        Text {
                            id: tabLabel
                            anchors.centerIn: parent
                            anchors.verticalCenterOffset: -2
                            text: modelData
                            color: page.shownTab === index ? ThemeHost.colors.textColor : ThemeHost.colors.secondaryTextColor
                            font.pixelSize: 15
                            font.weight: page.shownTab === index ? Font.DemiBold : Font.Normal
                        }
                    }
                }
            }
            CustomUnderlineTabIndicator {
                objectName: "tabIndicator"
                anchors.fill: parent
                color: ThemeHost.colors.textColor
                strokeWidth: 2
                lineLength: 28
                insetBottom: 1
                tabRect: {
                    // Re-evaluated when the tabs are created and laid out (itemAt alone does not notify).
                    const laidOut = tabRepeater.count > page.shownTab && tabRow.width > 0
                    const tab = laidOut ? tabRepeater.itemAt(page.shownTab) : null
                    return tab ? Qt.rect(tabRow.x + tab.x, 0, tab.width, tabBar.height) : Qt.rect(0, 0, 0, 0)
                }
                Behavior on tabRect { PropertyAnimation { duration: 200; easing.type: Easing.OutCubic } }
            }
        }
    }

    ListView {
        id: list
        objectName: "promptList"
        anchors.fill: parent
        visible: !page.showEmpty
        model: page.shownTab === 0 ? page.ownModel : page.communityModel
        clip: true
        // It scrolls even when short.
        boundsBehavior: Flickable.DragAndOvershootBounds
        onMovementStarted: if (page.shownTab === 0 && list.openRow) list.openRow.swipe.close()
        onModelChanged: openRow = null
        property var openRow: null

        delegate: SwipeDelegate {
            id: row
            objectName: "promptRow"
            required property int index
            required property string promptTitle
            required property string promptDesc
            required property bool installed
            readonly property bool own: page.shownTab === 0
            width: ListView.view.width
            height: 70
            padding: 0
            swipe.enabled: own
            swipe.onOpened: { if (list.openRow && list.openRow !== row) list.openRow.swipe.close(); list.openRow = row }

            background: Rectangle {
                color: row.hovered ? ThemeHost.colors.cardColor : ThemeHost.colors.backgroundColor
            }
            contentItem: Item {
                Column {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.rightMargin: row.own ? 16 : 88 + 16 + 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5
                    Text {
                        objectName: "rowTitle"
                        width: parent.width
                        text: row.promptTitle
                        color: ThemeHost.colors.textColor
                        font.pixelSize: 16
                        font.bold: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        wrapMode: Text.WrapAnywhere
                    }
                    Text {
                        width: parent.width
                        text: row.promptDesc
                        color: ThemeHost.colors.secondaryTextColor
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        wrapMode: Text.WrapAnywhere
                    }
                }
                // Install button of a community row: grey and inert once installed.
                Rectangle {
                    objectName: "installButton"
                    visible: !row.own
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 88
                    height: 35
                    radius: 17.5
                    color: row.installed ? ThemeHost.colors.buttonColor : ThemeHost.colors.accentColor
                    opacity: row.installed ? 0.55 : 1
                    property bool installed: row.installed
                    Row {
                        anchors.centerIn: parent
                        spacing: 4
                        // A download arrow over a tray.
                        Shape {
                            visible: !row.installed
                            anchors.verticalCenter: parent.verticalCenter
                            width: 14
                            height: 14
                            ShapePath {
                                strokeColor: "white"
                                strokeWidth: 1.6
                                fillColor: "transparent"
                                capStyle: ShapePath.RoundCap
                                joinStyle: ShapePath.RoundJoin
                                PathMove { x: 7; y: 1.5 }
                                PathLine { x: 7; y: 9.5 }
                                PathMove { x: 3.5; y: 6.5 }
                                PathLine { x: 7; y: 10 }
                                PathLine { x: 10.5; y: 6.5 }
                                PathMove { x: 1.5; y: 10 }
                                PathLine { x: 1.5; y: 12.5 }
                                PathLine { x: 12.5; y: 12.5 }
                                PathLine { x: 12.5; y: 10 }
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.installed ? NorvoLocalManager.texts.promptsInstalled : NorvoLocalManager.texts.promptsInstall
                            color: "white"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: !row.installed
                        cursorShape: row.installed ? Qt.ArrowCursor : Qt.PointingHandCursor
                        onClicked: pageState.comInstall(row.index)
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    x: 16
                    width: parent.width - 16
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
                    text: NorvoLocalManager.texts.promptsDelete
                    color: "white"
                    font.pixelSize: 15
                }
                // The swipe delegate takes the presses on its revealed actions for itself and
                // reports a click through its attached signal (a MouseArea here never gets one).
                // The row stays open until the service answers: a refusal closes it.
                SwipeDelegate.onClicked: pageState.deletePrompt(row.index)
            }
            onClicked: {
                if (row.own) {
                    if (list.openRow) list.openRow.swipe.close()
                    pageState.openOwn(index)
                } else {
                    pageState.openCommunity(index)
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: row.own
                acceptedButtons: Qt.RightButton
                onClicked: pageState.openRowMenu(row.index)
            }
        }
    }

    Menu {
        id: rowMenu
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
            text: NorvoLocalManager.texts.promptsDelete
            onTriggered: pageState.deleteMenuPrompt()
        }
    }

    Column {
        objectName: "emptyView"
        anchors.centerIn: parent
        visible: page.showEmpty
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: NorvoLocalManager.texts.promptsEmpty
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
                text: "+  " + NorvoLocalManager.texts.promptsEmptyBtn
                color: "white"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: pageState.addPrompt() }
        }
    }
}
