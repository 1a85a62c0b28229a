import QtQuick
import QtQuick.Controls
import Norvo

// The settings (about) page: the logo, name, version and maker, then the community, feedback and
// legal rows, and the OpenAI-compatible server's address. On the desktop layout a centred panel
// over the dimmed window; elsewhere a screen.
Item {
    id: page
    property var params: ({})
    property int routeKey: 0

    ChatSettingPageState {
        id: pageState
        routeKey: page.routeKey
    }

    readonly property bool desktop: pageState.desktopStyle

    // Escape closes the panel, as its close control does, while it is the screen on top (a panel
    // opened over it takes the key first; reading the depth re-checks at each change of the stack).
    Shortcut {
        enabled: XRouter.depth > 0 && XRouter.topRouteKey() === page.routeKey
        sequences: KeyboardShortcuts.sequences("escape")
        onActivated: pageState.close()
    }

    // The window below, dimmed; a tap outside the panel does nothing.
    Rectangle {
        anchors.fill: parent
        visible: page.desktop
        color: Qt.rgba(0x35 / 255, 0x37 / 255, 0x3F / 255, 0.3)
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: wheel => wheel.accepted = true }
    }

    Rectangle {
        id: surface
        objectName: "settingsSurface"
        anchors.centerIn: parent
        readonly property size panelSize: StyleUtil.desktopPanelSize(page.width, page.height)
        width: page.desktop ? panelSize.width : page.width
        height: page.desktop ? panelSize.height : page.height
        radius: page.desktop ? 10 : 0
        color: ThemeHost.colors.backgroundColor
        border.width: page.desktop ? 1 : 0
        border.color: ThemeHost.colors.dividerColor
        clip: true

        Item {
            id: titleBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 52
            NavigationIcon {
                objectName: "backControl"
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                kind: page.desktop ? "close" : "back"
                color: ThemeHost.colors.textColor
                onClicked: pageState.close()
            }
            Text {
                anchors.centerIn: parent
                width: parent.width - 120
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: NorvoLocalManager.texts.aboutTitle
                color: ThemeHost.colors.textColor
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
        }

        Flickable {
            id: scroller
            objectName: "settingsScroller"
            anchors.top: titleBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: page.desktop ? 1 : 0
            anchors.topMargin: 0
            contentWidth: width
            contentHeight: column.implicitHeight + 28
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            Column {
                id: column
                x: Math.round((scroller.width - width) / 2)
                width: Math.min(scroller.width - (page.desktop ? 64 : 32), 560)
                spacing: 0

                // The device's own choices, above the about part.
                Column {
                    id: preferences
                    objectName: "preferencesSection"
                    width: parent.width
                    topPadding: 12
                    bottomPadding: 18
                    spacing: 8
                    Text {
                        leftPadding: 4
                        text: NorvoLocalManager.texts.settingsGeneral || ""
                        color: ThemeHost.colors.secondaryTextColor
                        font.pixelSize: 13
                    }
                    Rectangle {
                        width: parent.width
                        height: choices.implicitHeight
                        radius: 10
                        color: ThemeHost.colors.cardColor
                        clip: true
                        Column {
                            id: choices
                            width: parent.width
                            Repeater {
                                model: pageState.preferenceRows
                                delegate: ChoiceRow {
                                    required property var modelData
                                    required property int index
                                    objectName: "choiceRow_" + modelData.row
                                    width: choices.width
                                    choice: modelData
                                    separated: index > 0
                                    onPicked: value => pageState.choose(modelData.row, value)
                                }
                            }
                        }
                    }
                    Repeater {
                        model: pageState.preferenceRows
                        delegate: Text {
                            required property var modelData
                            objectName: "choiceHint"
                            visible: modelData.hint.length > 0
                            width: preferences.width
                            leftPadding: 4
                            wrapMode: Text.Wrap
                            text: NorvoLocalManager.texts[modelData.hint] || ""
                            color: ThemeHost.colors.secondaryTextColor
                            font.pixelSize: 12
                        }
                    }
                }
                LocalAssetImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "xlogo"
                    width: 150
                    height: 150
                    tint: ThemeHost.colors.textColor
                }
                Item { width: 1; height: 6 }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: pageState.appName
                    color: ThemeHost.colors.textColor
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
                Item { width: 1; height: 6 }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: pageState.version
                    color: ThemeHost.colors.secondaryTextColor
                    font.pixelSize: 16
                }
                Item { width: 1; height: 10 }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "A"
                        color: ThemeHost.colors.secondaryTextColor
                        font.pixelSize: 14
                    }
                    LocalAssetImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "maker_mark"
                        width: 18
                        height: 18
                        tint: ThemeHost.colors.secondaryTextColor
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Application"
                        color: ThemeHost.colors.secondaryTextColor
                        font.pixelSize: 14
                    }
                }

                Repeater {
                    model: pageState.sections
                    delegate: Column {
                        id: section
                        required property var modelData
                        width: column.width
                        topPadding: 22
                        spacing: 8
                        Text {
                            leftPadding: 4
                            text: NorvoLocalManager.texts[section.modelData.heading] || ""
                            color: ThemeHost.colors.secondaryTextColor
                            font.pixelSize: 13
                        }
                        Rectangle {
                            width: parent.width
                            height: rows.implicitHeight
                            radius: 10
                            color: ThemeHost.colors.cardColor
                            clip: true
                            Column {
                                id: rows
                                width: parent.width
                                Repeater {
                                    model: section.modelData.rows
                                    delegate: SettingRow {
                                        required property string modelData
                                        required property int index
                                        objectName: "settingRow_" + modelData
                                        width: rows.width
                                        separated: index > 0
                                        text: NorvoLocalManager.texts[modelData] || ""
                                        onClicked: pageState.open(modelData)
                                    }
                                }
                            }
                        }
                    }
                }

                ServerAddressSection { width: column.width }
            }
        }
    }
}
