import QtQuick
import Norvo

// The password sign-in screen of an address that already has an account.
Item {
    id: page
    property var params: ({})
    property int routeKey: 0

    ChatLoginPassWordPageState {
        id: pageState
        params: page.params
        routeKey: page.routeKey
        onFocusCleared: frame.forceActiveFocus()
    }

    LoginPageFrame {
        id: frame
        pageState: pageState
        content: Component {
            Item {
                id: body
                // The height the content needs: a shorter dialog scrolls it.
                implicitHeight: column.y + column.height + 20
                MouseArea { anchors.fill: parent; onClicked: body.forceActiveFocus() }
                Column {
                    id: column
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: pageState.sideMargin
                    anchors.rightMargin: pageState.sideMargin
                    y: 12
                    spacing: 18
                    LoginPageHeader {
                        width: parent.width
                        desktopStyle: pageState.desktopStyle
                        backOffset: pageState.sideMargin - 12
                        title: NorvoLocalManager.texts.loginPassWordTitle
                        description: NorvoLocalManager.texts.loginPassWordDesc
                        onBack: frame.dismiss()
                    }
                    LoginTextField {
                        id: passwordField
                        objectName: "passwordField"
                        width: parent.width
                        masked: true
                        placeholderText: NorvoLocalManager.texts.loginPassWordPlace
                        EnterKey.type: Qt.EnterKeyDone
                        onAccepted: pageState.submitFromKeyboard(text)
                        Component.onCompleted: frame.focusOnShow(this)
                    }
                    LoginButton {
                        objectName: "signInButton"
                        width: parent.width
                        text: NorvoLocalManager.texts.loginPassWordBtn
                        onClicked: pageState.submitFromButton(passwordField.text)
                    }
                    Text {
                        objectName: "forgetLink"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: NorvoLocalManager.texts.loginPassWordForget
                        color: ThemeHost.colors.secondaryTextColor
                        font.pixelSize: 14
                        font.underline: true
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -6
                            cursorShape: Qt.PointingHandCursor
                            onClicked: pageState.forgetPassword()
                        }
                    }
                }
            }
        }
    }

    Component.onCompleted: pageState.open()
}
