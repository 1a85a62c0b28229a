import QtQuick
import Norvo

// The password reset screen: the new password twice.
Item {
    id: page
    property var params: ({})
    property int routeKey: 0

    ChatResetPassWordPageState {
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
                    spacing: 14
                    LoginPageHeader {
                        width: parent.width
                        desktopStyle: pageState.desktopStyle
                        backOffset: pageState.sideMargin - 12
                        title: NorvoLocalManager.texts.resetPassWordTitle
                        description: NorvoLocalManager.texts.resetPassWordDesc
                        onBack: frame.dismiss()
                    }
                    LoginTextField {
                        id: passwordField
                        objectName: "passwordField"
                        width: parent.width
                        masked: true
                        placeholderText: NorvoLocalManager.texts.resetPassWordPassPlace
                        EnterKey.type: Qt.EnterKeyNext
                        onAccepted: againField.forceActiveFocus()
                        Component.onCompleted: frame.focusOnShow(this)
                    }
                    LoginTextField {
                        id: againField
                        objectName: "passwordAgainField"
                        width: parent.width
                        masked: true
                        placeholderText: NorvoLocalManager.texts.resetPassWordPassAgainPlace
                        EnterKey.type: Qt.EnterKeyDone
                        onAccepted: pageState.goChange(passwordField.text, againField.text)
                    }
                    LoginButton {
                        objectName: "resetButton"
                        width: parent.width
                        text: NorvoLocalManager.texts.resetPassWordBtn
                        onClicked: pageState.goChange(passwordField.text, againField.text)
                    }
                }
            }
        }
    }
}
