import QtQuick
import Norvo

// The verification code screen: four digits, checked when the fourth is entered.
Item {
    id: page
    property var params: ({})
    property int routeKey: 0

    ChatEmailCodePageState {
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
                        title: NorvoLocalManager.texts.emailCodeTitle
                        description: pageState.netEmail
                        onBack: frame.dismiss()
                    }
                    CodeInput {
                        id: codeInput
                        objectName: "codeInput"
                        width: parent.width
                        height: 74
                        onCompleted: code => pageState.checkEmailCode(code)
                        Component.onCompleted: frame.focusOnShow(this)
                    }
                    Text {
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: NorvoLocalManager.texts.emailCodeNoReceive
                        color: ThemeHost.colors.textColor
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: NorvoLocalManager.texts.emailCodeCheck
                        color: ThemeHost.colors.secondaryTextColor
                        font.pixelSize: 13
                        lineHeight: 1.2
                    }
                    TimeCountdown {
                        objectName: "resendControl"
                        onResend: pageState.reGetCode()
                    }
                }
            }
        }
    }

    Component.onCompleted: pageState.open()
}
