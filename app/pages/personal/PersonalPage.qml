import QtQuick
import QtQuick.Controls
import Norvo

// The personal page: the signed-in user, the token section (service tokens or the own key), the
// general section and sign-out. Everything comes from PersonalPageState.
Page {
    id: page
    property var params: ({})
    property int routeKey: 0
    // The home tab shown, which the tabbed home sets when it builds its tabs.
    property alias homeTab: pageState.currentIndex
    readonly property color accent: "#337BF6"
    readonly property color danger: "#E02020"

    background: Rectangle { color: ThemeHost.colors.backgroundColor }

    PersonalPageState {
        id: pageState
        routeKey: page.routeKey
    }

    header: Item {
        implicitHeight: 52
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
                text: pageState.loading ? NorvoLocalManager.texts.promptsSync : NorvoLocalManager.texts.personalTitle
                color: ThemeHost.colors.textColor
                font.pixelSize: 18
                font.bold: true
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "personalScroll"
        anchors.fill: parent
        contentHeight: body.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.DragAndOvershootBounds
        // The revealed delete action ("personalCloseTag") closes as the page scrolls.
        onMovementStarted: keyRow.swipe.close()

        Column {
            id: body
            x: 16
            y: 8
            width: scroller.width - 32
            spacing: 22

            PersonalSection {
                width: parent.width
                heading: NorvoLocalManager.texts.personalYou
                PersonalRow {
                    objectName: "userCard"
                    implicitHeight: 76
                    onClicked: pageState.openAccount()
                    Rectangle {
                        id: avatar
                        anchors.verticalCenter: parent.verticalCenter
                        width: 44
                        height: 44
                        radius: 22
                        color: page.accent
                        Text {
                            anchors.centerIn: parent
                            text: pageState.userName.trim().length > 0 ? pageState.userName.replace(/[\s\u200b]/g, "").charAt(0).toUpperCase() : "·"
                            color: "white"
                            font.pixelSize: 19
                            font.weight: Font.DemiBold
                        }
                    }
                    Column {
                        anchors.left: avatar.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Text {
                            objectName: "userName"
                            width: parent.width
                            text: pageState.userName
                            color: ThemeHost.colors.textColor
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            wrapMode: Text.WrapAnywhere
                        }
                        Text {
                            objectName: "accountText"
                            width: parent.width
                            text: pageState.accountText
                            color: ThemeHost.colors.secondaryTextColor
                            font.pixelSize: 13
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            PersonalSection {
                width: parent.width
                heading: NorvoLocalManager.texts.personalToken
                PersonalRow {
                    objectName: "serviceTokenRow"
                    implicitHeight: 74
                    chevron: false
                    last: false
                    onClicked: pageState.selectCharOrAppKey(true)
                    TokenUseLabel {
                        anchors.fill: parent
                        value: pageState.leftToken
                        inUse: !pageState.appKeyInUse
                    }
                }
                SwipeDelegate {
                    id: keyRow
                    objectName: "appKeyRow"
                    visible: pageState.hasAppKey
                    width: parent.width
                    height: visible ? 74 : 0
                    padding: 0
                    // The card's last row: square at the top, rounded like the card below.
                    background: Item {
                        Rectangle { anchors.fill: parent; radius: 12; color: ThemeHost.colors.cardColor }
                        Rectangle { width: parent.width; height: 12; color: ThemeHost.colors.cardColor }
                    }
                    contentItem: Item {
                        TokenUseLabel {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            value: pageState.maskedAppKey
                            inUse: pageState.appKeyInUse
                        }
                    }
                    swipe.right: Rectangle {
                        objectName: "swipeDelete"
                        width: 80
                        height: keyRow.height
                        anchors.right: parent.right
                        color: page.danger
                        Text {
                            anchors.centerIn: parent
                            width: parent.width - 8
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: NorvoLocalManager.texts.personalAppKeyDelete
                            color: "white"
                            font.pixelSize: 14
                        }
                        // The swipe delegate takes the presses on its revealed actions for itself
                        // and reports a click through its attached signal.
                        SwipeDelegate.onClicked: { keyRow.swipe.close(); pageState.addOrDeleteAppKey() }
                    }
                    onClicked: pageState.selectCharOrAppKey(false)
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.RightButton
                        onClicked: keyMenu.popup()
                    }
                }
                PersonalRow {
                    objectName: "addAppKeyRow"
                    visible: !pageState.hasAppKey
                    height: visible ? 66 : 0
                    onClicked: pageState.openChargeAppKey()
                    PersonalIcon {
                        id: addIcon
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "add"
                        color: page.accent
                    }
                    Column {
                        anchors.left: addIcon.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Text {
                            text: NorvoLocalManager.texts.personalBindAddKey
                            color: ThemeHost.colors.textColor
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            text: NorvoLocalManager.texts.personalBindAddKeyDesc
                            color: ThemeHost.colors.secondaryTextColor
                            font.pixelSize: 13
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }

            PersonalSection {
                width: parent.width
                heading: NorvoLocalManager.texts.personalGeneral
                PersonalRow {
                    visible: pageState.showRate
                    height: visible ? 52 : 0
                    last: false
                    onClicked: pageState.openReviewPage()
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: NorvoLocalManager.texts.personalRate
                        color: ThemeHost.colors.textColor
                        font.pixelSize: 16
                    }
                }
                PersonalRow {
                    objectName: "aboutRow"
                    implicitHeight: 52
                    onClicked: pageState.openSettings()
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 0
                        Text {
                            anchors.baseline: version.baseline
                            text: NorvoLocalManager.texts.personalAbout
                            color: ThemeHost.colors.textColor
                            font.pixelSize: 16
                        }
                        Text {
                            id: version
                            text: " Version " + pageState.version
                            color: ThemeHost.colors.secondaryTextColor
                            font.pixelSize: 13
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
                    objectName: "signOutRow"
                    anchors.fill: parent
                    chevron: false
                    onClicked: pageState.signOut()
                    Text {
                        anchors.centerIn: parent
                        text: NorvoLocalManager.texts.personalSignOut
                        color: page.danger
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }

    Menu {
        id: keyMenu
        width: 140
        background: Rectangle {
            implicitWidth: 140
            color: ThemeHost.colors.cardColor
            border.color: ThemeHost.colors.dividerColor
            border.width: 1
            radius: 10
        }
        MenuItem {
            text: NorvoLocalManager.texts.personalAppKeyDelete
            onTriggered: pageState.addOrDeleteAppKey()
        }
    }

    component TokenUseLabel: Item {
        property string value
        property bool inUse
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                width: parent.width
                text: value
                color: ThemeHost.colors.textColor
                opacity: inUse ? 1 : 0.4
                font.pixelSize: 22
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Row {
                spacing: 5
                PersonalIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: inUse
                    kind: "check"
                    color: page.accent
                }
                Text {
                    text: inUse ? NorvoLocalManager.texts.personalInUse : NorvoLocalManager.texts.personalNotUse
                    color: inUse ? page.accent : ThemeHost.colors.secondaryTextColor
                    font.pixelSize: 13
                }
            }
        }
    }
}
