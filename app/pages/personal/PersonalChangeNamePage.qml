import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvo

// The account screen: the user name with its editor and the account deletion. On the desktop
// layout a centred panel over the dimmed window, elsewhere a whole screen.
Item {
    id: page
    property var params: ({})
    property int routeKey: 0
    property int editorId: -1
    readonly property Component editorComponent: nameEditor
    readonly property bool desktop: pageState.desktopStyle

    PersonalChangeNamePageState {
        id: pageState
        routeKey: page.routeKey
        onEditorRequested: page.editorId = Dialogs.showNorvoEditContentDialog(nameEditor, {})
        onEditorCloseRequested: if (page.editorId >= 0) Dialogs.close(page.editorId)
    }

    // Escape closes the panel, as its close control does, while it is the screen on top (a panel
    // opened over it takes the key first; reading the depth re-checks at each change of the stack).
    Shortcut {
        enabled: XRouter.depth > 0 && XRouter.topRouteKey() === page.routeKey
        sequences: KeyboardShortcuts.sequences("escape")
        onActivated: pageState.close()
    }

    Rectangle {
        anchors.fill: parent
        color: page.desktop ? Qt.rgba(0x35 / 255, 0x37 / 255, 0x3F / 255, 0.3) : ThemeHost.colors.backgroundColor
        MouseArea { anchors.fill: parent } // the window below takes no taps
    }

    Rectangle {
        id: surface
        objectName: "accountPanel"
        readonly property size panelSize: StyleUtil.desktopPanelSize(page.width, page.height)
        width: page.desktop ? panelSize.width : page.width
        height: page.desktop ? panelSize.height : page.height
        anchors.centerIn: parent
        radius: page.desktop ? 10 : 0
        color: ThemeHost.colors.backgroundColor
        clip: true

        Item {
            id: bar
            width: parent.width
            height: 52
            NavigationIcon {
                objectName: "backButton"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                kind: page.desktop ? "close" : "back"
                color: ThemeHost.colors.textColor
                onClicked: pageState.close()
            }
            Text {
                anchors.centerIn: parent
                text: NorvoLocalManager.texts.accountTitle
                color: ThemeHost.colors.textColor
                font.pixelSize: 18
                font.bold: true
            }
        }

        // The content scrolls when the panel is shorter than it needs.
        Flickable {
            id: scroller
            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            contentWidth: width
            contentHeight: content.height + 16
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: content
                y: 8
                x: 16
                width: scroller.width - 32
                spacing: 22

                PersonalSection {
                    width: parent.width
                    heading: NorvoLocalManager.texts.accountName
                    Item {
                        width: parent.width
                        implicitHeight: 84
                        Column {
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Text {
                                objectName: "currentName"
                                width: parent.width
                                text: pageState.userName
                                color: ThemeHost.colors.textColor
                                font.pixelSize: 18
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                objectName: "changeNameAction"
                                text: NorvoLocalManager.texts.accountChargeName
                                color: "#337BF6"
                                font.pixelSize: 15
                                MouseArea {
                                    anchors.fill: parent
                                    anchors.margins: -8
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: pageState.openEditor()
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    width: parent.width
                    height: 52
                    radius: 12
                    color: ThemeHost.colors.cardColor
                    PersonalRow {
                        objectName: "deleteAccountRow"
                        anchors.fill: parent
                        chevron: false
                        onClicked: pageState.deleteAccount()
                        Text {
                            anchors.centerIn: parent
                            text: NorvoLocalManager.texts.accountDeleteAccount
                            color: "#E02020"
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }
    }

    Component {
        id: nameEditor
        PersonalSheet {
            id: sheet
            objectName: "nameEditor"
            title: NorvoLocalManager.texts.accountChargeName
            squareBottom: !page.desktop
            onCloseClicked: Dialogs.close(page.editorId)
            Connections {
                target: pageState
                function onFocusCleared() { sheet.forceActiveFocus() }
            }
            PersonalSheetField {
                id: nameField
                objectName: "nameField"
                Layout.fillWidth: true
                Layout.topMargin: 4
                placeholderText: NorvoLocalManager.texts.accountChargeNamePlace
                clearShown: pageState.clearButtonShown
                onPressed: pageState.clearButtonShown = true
                // Return changes the name, as the button below does.
                onAccepted: {
                    pageState.clearButtonShown = false
                    pageState.changeNick(text)
                }
                // The editor opens empty (never on the current name), with the keys in it.
                Component.onCompleted: forceActiveFocus()
            }
            PanelButton {
                objectName: "changeNameButton"
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: NorvoLocalManager.texts.accountChargeNameBtn
                onClicked: pageState.changeNick(nameField.text)
            }
        }
    }
}
