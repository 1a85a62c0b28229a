import QtQuick
import Norvo

// The registration screen: a user name and the password twice.
Item {
    id: page
    property var params: ({})
    property int routeKey: 0

    ChatPassWordPageState {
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
                        title: NorvoLocalManager.texts.registerPassTitle
                        description: NorvoLocalManager.texts.registerPassDesc
                        onBack: frame.dismiss()
                    }
                    LoginTextField {
                        id: nameField
                        objectName: "nameField"
                        width: parent.width
                        placeholderText: NorvoLocalManager.texts.registerPassNamePlace
                        EnterKey.type: Qt.EnterKeyNext
                        onAccepted: passwordField.forceActiveFocus()
                        Component.onCompleted: frame.focusOnShow(this)
                    }
                    LoginTextField {
                        id: passwordField
                        objectName: "passwordField"
                        width: parent.width
                        masked: true
                        placeholderText: NorvoLocalManager.texts.registerPassPasswordPlace
                        EnterKey.type: Qt.EnterKeyNext
                        onAccepted: againField.forceActiveFocus()
                    }
                    LoginTextField {
                        id: againField
                        objectName: "passwordAgainField"
                        width: parent.width
                        masked: true
                        placeholderText: NorvoLocalManager.texts.registerPassPasswordAgainPlace
                        EnterKey.type: Qt.EnterKeyDone
                        onAccepted: pageState.goRegister(nameField.text, passwordField.text, againField.text)
                    }
                    LoginButton {
                        objectName: "registerButton"
                        width: parent.width
                        text: NorvoLocalManager.texts.registerPassBtn
                        onClicked: pageState.goRegister(nameField.text, passwordField.text, againField.text)
                    }
                }
            }
        }
    }

    Component.onCompleted: pageState.open()
}
