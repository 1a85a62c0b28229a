import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvo

// The prompt editor's page: transparent, it only hosts the sheet (a 480-wide dialog on the desktop
// layout, a bottom sheet on phones). Closing the sheet closes the page.
Item {
    id: page
    property var params: ({})
    property int routeKey: 0

    PromptsAddChangeState {
        id: pageState
        objectName: "editorState"
        params: page.params
        routeKey: page.routeKey
        onShowSheetRequested: pageState.sheetOpened(Dialogs.showNorvoEditContentDialog(sheet, {}))
    }
    Component.onCompleted: pageState.start()

    // An entry field of the sheet: a rounded box with its hint drawn in place and, while it is the
    // field being edited, a clear control at its end.
    component PromptField: Rectangle {
        id: box
        property alias text: input.text
        property alias input: input
        property string hint
        property bool multiLine: false
        property bool readOnly: false
        // This is the field being edited (the clear control shows).
        property bool editing: false
        // Where Tab and Shift+Tab take the keys (a text edit would type a tab character).
        property Item nextField
        property Item previousField
        signal activated()
        signal submitted()

        function enterPressed(event) {
            if (multiLine) {
                event.accepted = false
                return
            }
            input.focus = false
            submitted()
        }
        Layout.fillWidth: true
        implicitHeight: multiLine ? 100 : 44
        radius: 10
        color: ThemeHost.colors.fieldColor
        border.width: 1
        border.color: input.activeFocus ? ThemeHost.colors.secondaryTextColor : "transparent"

        Flickable {
            id: scroller
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: clearButton.visible ? 36 : 12
            anchors.topMargin: box.multiLine ? 10 : 0
            anchors.bottomMargin: box.multiLine ? 10 : 0
            contentWidth: width
            contentHeight: box.multiLine ? Math.max(height, input.contentHeight) : height
            interactive: box.multiLine && input.contentHeight > height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            TextEdit {
                id: input
                width: scroller.width
                height: box.multiLine ? Math.max(scroller.height, contentHeight) : scroller.height
                verticalAlignment: box.multiLine ? TextEdit.AlignTop : TextEdit.AlignVCenter
                wrapMode: box.multiLine ? TextEdit.Wrap : TextEdit.NoWrap
                readOnly: box.readOnly
                selectByMouse: true
                color: ThemeHost.colors.textColor
                selectionColor: ThemeHost.colors.accentColor
                selectedTextColor: "white"
                font.pixelSize: 15
                clip: !box.multiLine
                onActiveFocusChanged: if (activeFocus && !box.readOnly) box.activated()
                onCursorRectangleChanged: {
                    if (!box.multiLine)
                        return
                    if (cursorRectangle.y < scroller.contentY)
                        scroller.contentY = cursorRectangle.y
                    else if (cursorRectangle.y + cursorRectangle.height > scroller.contentY + scroller.height)
                        scroller.contentY = cursorRectangle.y + cursorRectangle.height - scroller.height
                }
                // Enter ends a one-line field (the field is submitted) and is a new line in the content.
                Keys.onReturnPressed: (event) => box.enterPressed(event)
                Keys.onEnterPressed: (event) => box.enterPressed(event)
                Keys.onTabPressed: box.nextField.input.forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: box.previousField.input.forceActiveFocus(Qt.BacktabFocusReason)
            }
        }
        Text {
            anchors.fill: scroller
            visible: input.text.length === 0 && input.preeditText.length === 0
            text: box.hint
            color: ThemeHost.colors.secondaryTextColor
            font.pixelSize: 15
            elide: Text.ElideRight
            wrapMode: box.multiLine ? Text.Wrap : Text.NoWrap
            verticalAlignment: box.multiLine ? Text.AlignTop : Text.AlignVCenter
        }
        NavigationIcon {
            id: clearButton
            objectName: "clearButton"
            anchors.right: parent.right
            anchors.rightMargin: 2
            y: box.multiLine ? 4 : (parent.height - height) / 2
            visible: box.editing && input.text.length > 0
            kind: "close"
            lineWidth: 1.5
            color: ThemeHost.colors.secondaryTextColor
            onClicked: input.clear()
        }
    }

    Component {
        id: sheet
        Rectangle {
            id: sheetRoot
            objectName: "promptSheet"
            readonly property bool asDialog: pageState.desktopStyle
            implicitWidth: 480
            implicitHeight: column.implicitHeight + 16 + (asDialog ? 24 : 34)
            radius: 10
            color: ThemeHost.colors.sheetColor
            // A bottom sheet has square bottom corners.
            Rectangle {
                visible: !sheetRoot.asDialog
                anchors.bottom: parent.bottom
                width: parent.width
                height: parent.radius
                color: parent.color
            }

            // The button, and Return in a one-line field: the editing ends and the prompt is saved.
            function commit() {
                sheetRoot.forceActiveFocus()
                pageState.activeField = 0
                pageState.commit(titleField.text, descField.text, contentField.text)
            }

            // A tap outside the fields ends the editing.
            MouseArea {
                anchors.fill: parent
                onPressed: (mouse) => {
                    sheetRoot.forceActiveFocus()
                    pageState.activeField = 0
                    mouse.accepted = false
                }
            }

            ColumnLayout {
                id: column
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.topMargin: 16
                spacing: 8

                Item {
                    Layout.fillWidth: true
                    implicitHeight: 32
                    Text {
                        objectName: "editorHeading"
                        anchors.centerIn: parent
                        text: pageState.heading
                        color: ThemeHost.colors.textColor
                        font.pixelSize: 18
                        font.bold: true
                    }
                    NavigationIcon {
                        objectName: "closeButton"
                        anchors.right: parent.right
                        anchors.rightMargin: -4
                        anchors.verticalCenter: parent.verticalCenter
                        width: 25
                        height: 25
                        kind: "close"
                        color: ThemeHost.colors.textColor
                        onClicked: pageState.closeSheet()
                    }
                }

                Text {
                    Layout.topMargin: 6
                    text: NorvoLocalManager.texts.addPromptTitle
                    color: ThemeHost.colors.textColor
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                PromptField {
                    id: titleField
                    readOnly: pageState.readOnly
                    editing: pageState.activeField === 1 && !pageState.readOnly
                    onActivated: pageState.activeField = 1
                    onSubmitted: sheetRoot.commit()
                    objectName: "promptTitleField"
                    hint: NorvoLocalManager.texts.addPromptTitlePlace
                    nextField: descField
                    previousField: contentField
                    // The sheet opens ready for the title: typing goes here at once.
                    Component.onCompleted: {
                        text = pageState.promptTitle
                        input.cursorPosition = input.length
                        input.forceActiveFocus()
                    }
                }
                Text {
                    Layout.topMargin: 6
                    text: NorvoLocalManager.texts.addPromptDesc
                    color: ThemeHost.colors.textColor
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                PromptField {
                    id: descField
                    readOnly: pageState.readOnly
                    editing: pageState.activeField === 2 && !pageState.readOnly
                    onActivated: pageState.activeField = 2
                    onSubmitted: sheetRoot.commit()
                    nextField: contentField
                    previousField: titleField
                    objectName: "promptDescField"
                    hint: NorvoLocalManager.texts.addPromptDescPlace
                    Component.onCompleted: text = pageState.promptDesc
                }
                Text {
                    Layout.topMargin: 6
                    text: NorvoLocalManager.texts.addPromptContent
                    color: ThemeHost.colors.textColor
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                PromptField {
                    id: contentField
                    readOnly: pageState.readOnly
                    editing: pageState.activeField === 3 && !pageState.readOnly
                    onActivated: pageState.activeField = 3
                    nextField: titleField
                    previousField: descField
                    objectName: "promptContentField"
                    multiLine: true
                    hint: NorvoLocalManager.texts.addPromptContentPlace
                    Component.onCompleted: text = pageState.promptContent
                }
                PanelButton {
                    objectName: "commitButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 14
                    visible: !pageState.readOnly
                    color: ThemeHost.colors.accentColor
                    text: pageState.buttonText
                    onClicked: sheetRoot.commit()
                }
            }
        }
    }
}
