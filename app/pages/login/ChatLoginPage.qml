import QtQuick
import QtQuick.Controls
import Norvo

// The sign-in screen: one address field for both an existing account and a new one.
Item {
    id: page
    property var params: ({})
    property int routeKey: 0

    ChatLoginPageState {
        id: pageState
        params: page.params
        routeKey: page.routeKey
        onFocusCleared: frame.forceActiveFocus()
    }

    LoginPageFrame {
        id: frame
        pageState: pageState
        barrierColor: Qt.rgba(0x35 / 255, 0x37 / 255, 0x3F / 255, 0.3)
        content: Component {
            Item {
                id: body
                // The height the content needs: a shorter dialog scrolls it.
                implicitHeight: column.y + column.height + 24 + footer.height + 20
                // A tap on the empty background removes keyboard focus.
                MouseArea { anchors.fill: parent; onClicked: body.forceActiveFocus() }

                Text {
                    id: closeText
                    objectName: "loginCloseBtn"
                    x: 20
                    y: 16
                    text: NorvoLocalManager.texts.loginCloseBtn
                    color: ThemeHost.colors.textColor
                    font.pixelSize: 15
                    MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: frame.dismiss() }
                }

                Column {
                    id: column
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: pageState.sideMargin
                    anchors.rightMargin: pageState.sideMargin
                    y: pageState.desktopStyle ? 64 : Math.max(72, parent.height * 0.14)
                    spacing: 14

                    Text {
                        objectName: "loginTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: NorvoLocalManager.texts.loginTitle
                        color: ThemeHost.colors.textColor
                        font.pixelSize: 26
                        font.weight: Font.Bold
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: NorvoLocalManager.texts.loginEmailTips
                        color: ThemeHost.colors.secondaryTextColor
                        font.pixelSize: 14
                    }
                    Item { width: 1; height: 10 }
                    LoginTextField {
                        id: emailField
                        objectName: "emailField"
                        width: parent.width
                        centred: true
                        placeholderText: NorvoLocalManager.texts.loginPlaceHold
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                        EnterKey.type: Qt.EnterKeyDone
                        onAccepted: pageState.checkEmail(text)
                        Component.onCompleted: frame.focusOnShow(this)
                    }
                    LoginButton {
                        objectName: "continueButton"
                        width: parent.width
                        text: NorvoLocalManager.texts.loginContinue
                        onClicked: pageState.checkEmail(emailField.text)
                    }
                    Row {
                        visible: pageState.showsAppleSignIn
                        width: parent.width
                        spacing: 10
                        Rectangle { width: (parent.width - orText.width - 20) / 2; height: 1; anchors.verticalCenter: parent.verticalCenter; color: ThemeHost.colors.dividerColor }
                        Text { id: orText; text: NorvoLocalManager.texts.loginTipsOr; color: ThemeHost.colors.secondaryTextColor; font.pixelSize: 13 }
                        Rectangle { width: (parent.width - orText.width - 20) / 2; height: 1; anchors.verticalCenter: parent.verticalCenter; color: ThemeHost.colors.dividerColor }
                    }
                    LoginButton {
                        visible: pageState.showsAppleSignIn
                        width: parent.width
                        leading: "\uF8FF"
                        text: NorvoLocalManager.texts.loginContinueApple
                        onClicked: pageState.appleLogin()
                    }
                }

                Column {
                    id: footer
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 20
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: pageState.sideMargin / 2
                    anchors.rightMargin: pageState.sideMargin / 2
                    spacing: 10
                    Text {
                        id: legal
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        textFormat: Text.StyledText
                        color: ThemeHost.colors.secondaryTextColor
                        linkColor: ThemeHost.colors.textColor
                        font.pixelSize: 12
                        lineHeight: 1.3
                        function escaped(s) { return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;") }
                        text: escaped(NorvoLocalManager.texts.loginBottomOne)
                              + "<a href=\"privacy\">" + escaped(NorvoLocalManager.texts.chargePrivacyPolicy) + "</a><br>"
                              + escaped(NorvoLocalManager.texts.loginBottomAnd)
                              + "<a href=\"terms\">" + escaped(NorvoLocalManager.texts.chargeTerms) + "</a>"
                        onLinkActivated: link => link === "privacy" ? pageState.openPrivacyPolicy() : pageState.openTerms()
                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.NoButton
                            cursorShape: legal.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                        }
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 6
                        Text { anchors.verticalCenter: parent.verticalCenter; text: "A"; color: ThemeHost.colors.secondaryTextColor; font.pixelSize: 12 }
                        // Tinted like the words beside it, so that it shows on the dark theme too.
                        LocalAssetImage {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "maker_mark"
                            tint: ThemeHost.colors.secondaryTextColor
                            width: 16
                            height: 16
                        }
                        Text { anchors.verticalCenter: parent.verticalCenter; text: "Application"; color: ThemeHost.colors.secondaryTextColor; font.pixelSize: 12 }
                    }
                }
            }
        }
    }

    Component.onCompleted: pageState.open()
}
