import QtQuick
import QtQuick.Layouts
import Norvo

// The own-key screen: transparent itself; it shows the add-key sheet (a dialog on the desktop
// layout) and closes whenever the sheet closes.
Item {
    id: page
    property var params: ({})
    property int routeKey: 0
    property int sheetId: -1

    ChargeAppKeyPageState {
        id: pageState
        params: page.params
        routeKey: page.routeKey
        onSheetRequested: page.sheetId = Dialogs.showNorvoEditContentDialog(keySheet, {})
        onSheetCloseRequested: if (page.sheetId >= 0) Dialogs.close(page.sheetId)
    }

    Component.onCompleted: pageState.start()

    Component {
        id: keySheet
        PersonalSheet {
            id: sheet
            objectName: "addKeySheet"
            title: NorvoLocalManager.texts.addAppKeyTitle
            description: NorvoLocalManager.texts.addAppKeyDesc
            squareBottom: !pageState.desktopStyle
            onCloseClicked: Dialogs.close(page.sheetId)
            Component.onDestruction: pageState.sheetClosed()

            Connections {
                target: pageState
                function onFocusCleared() { sheet.forceActiveFocus() }
            }
            PersonalSheetField {
                id: keyField
                objectName: "keyField"
                Layout.fillWidth: true
                Layout.topMargin: 4
                placeholderText: NorvoLocalManager.texts.addAppKeyPlace
                clearShown: pageState.clearButtonShown
                onPressed: pageState.clearButtonShown = true
                // Return saves the key, as the button below does.
                onAccepted: {
                    pageState.clearButtonShown = false
                    pageState.submit(text)
                }
                // The sheet opens ready for the key: typing or pasting goes here at once.
                Component.onCompleted: forceActiveFocus()
            }
            PanelButton {
                objectName: "addKeyButton"
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: NorvoLocalManager.texts.addAppKeyBtn
                onClicked: pageState.submit(keyField.text)
            }
        }
    }
}
