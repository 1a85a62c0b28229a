import QtQuick
import Norvo

// The four-digit code input: one hidden field takes the digits, the painter draws the cells.
Item {
    id: root
    property int maxLength: 4
    property color borderColor: ThemeHost.colors.dividerColor
    property color borderSelectColor: ThemeHost.colors.textColor
    property color contentColor: ThemeHost.colors.textColor
    property real itemWidth: 70
    property int itemSpace: 18
    // form 0, rectangle 1, line 2, circle 3
    property int codeStyle: 1
    readonly property string text: codeState.text
    signal completed(string code)

    function takeFocus() { field.forceActiveFocus() }

    implicitHeight: 74

    CodeInputState {
        id: codeState
        maxLength: root.maxLength
        onCompleted: code => root.completed(code)
    }

    CodeCustomPainter {
        anchors.fill: parent
        text: codeState.text
        inputFocused: field.activeFocus
        codeStyle: root.codeStyle
        borderColor: root.borderColor
        borderSelectColor: root.borderSelectColor
        contentColor: root.contentColor
        itemWidth: root.itemWidth
        itemSpace: root.itemSpace
    }

    TextInput {
        id: field
        objectName: "codeField"
        anchors.fill: parent
        color: "transparent"
        selectionColor: "transparent"
        selectedTextColor: "transparent"
        cursorVisible: false
        cursorDelegate: Item {}
        selectByMouse: false
        persistentSelection: false
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
        onTextEdited: {
            const kept = codeState.edit(text)
            if (kept !== text)
                text = kept
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: field.forceActiveFocus()
    }
}
