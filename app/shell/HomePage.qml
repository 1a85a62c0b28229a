import QtQuick
import QtQuick.Controls
import Norvo

// The tabbed home: chats, prompts and the personal page above an icon-only bottom bar.
Page {
    id: page
    property var params: ({})
    property int routeKey: 0
    // In the desktop home: the chat list offers the toggle that collapses this pane to the rail.
    property bool collapsible: false
    // Shown as the rail: the chat list's tiles only, without the tab bar.
    property bool compact: false
    property bool canExpand: true
    signal listToggled()

    background: Rectangle { color: ThemeHost.colors.backgroundColor }

    HomePageState { id: pageState }

    // One tab shown at a time, each built the first time it is chosen.
    Item {
        id: tabs
        anchors.fill: parent
        readonly property int currentIndex: page.compact ? 0 : pageState.currentIndex
        Repeater {
            model: 3
            Loader {
                required property int index
                anchors.fill: parent
                visible: index === tabs.currentIndex
                active: pageState.tabsBuilt[index]
                source: pageState.tabSource(index)
                onLoaded: {
                    item.routeKey = page.routeKey
                    if (item.compact !== undefined) {
                        item.collapsible = Qt.binding(() => page.collapsible)
                        item.compact = Qt.binding(() => page.compact)
                        item.canExpand = Qt.binding(() => page.canExpand)
                        item.listToggled.connect(page.listToggled)
                    }
                    item.homeTab = pageState.currentIndex
                }
            }
        }
    }

    footer: Rectangle {
        visible: !page.compact
        implicitHeight: 56
        color: ThemeHost.colors.backgroundColor
        Rectangle {
            anchors.top: parent.top
            width: parent.width
            height: 0.5
            color: ThemeHost.colors.dividerColor
        }
        // Three tabs of equal width; the last takes the pixels left over by rounding.
        Row {
            id: tabRow
            readonly property int tabWidth: Math.round(width / 3)
            anchors.fill: parent
            Repeater {
                model: ["tab_chat", "tab_prompts", "tab_personal"]
                MouseArea {
                    required property int index
                    required property string modelData
                    objectName: "tab" + index
                    width: index < 2 ? tabRow.tabWidth : tabRow.width - 2 * tabRow.tabWidth
                    height: tabRow.height
                    cursorShape: Qt.PointingHandCursor
                    onClicked: pageState.tapTab(index)
                    LocalAssetImage {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: parent.top
                        anchors.topMargin: 5
                        width: 26
                        height: 22
                        enabled: false
                        name: pageState.currentIndex === index ? modelData + "_selected" : modelData
                        tint: ThemeHost.colors.textColor
                    }
                }
            }
        }
    }
}
