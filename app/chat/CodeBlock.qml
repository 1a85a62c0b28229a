import QtQuick
import Norvo

// A fenced code block of a reply: a header row with the code's language and a copy button, then
// the code in a monospace font with highlighting. The header never covers the code.
RoundedRectangle {
    id: block
    property string code
    property string language
    property bool dark: false
    property color textColor: dark ? "white" : "black"
    property int fontSize: 13

    implicitHeight: header.height + codeText.implicitHeight + 20
    radius: 8
    color: dark ? "#1E1E1E" : "#F4F5F7"
    border.color: dark ? "#2C2C2C" : "#E3E5E8"

    Item {
        id: header
        objectName: "codeHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 28
        Text {
            objectName: "codeLanguage"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: copyButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: block.language
            color: "#9E9E9E"
            font.pixelSize: 11
        }
        MouseArea {
            id: copyButton
            objectName: "codeCopy"
            // "Copied" shows for a moment after a click.
            readonly property bool copied: copiedTimer.running
            Timer { id: copiedTimer; interval: 1500 }
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: copyLabel.implicitWidth + 12
            height: 22
            cursorShape: Qt.PointingHandCursor
            hoverEnabled: true
            onClicked: {
                codeText.selectAll()
                codeText.copy()
                codeText.deselect()
                copiedTimer.restart()
            }
            Rectangle {
                anchors.fill: parent
                radius: 4
                color: block.textColor
                opacity: copyButton.containsMouse ? 0.08 : 0
            }
            Text {
                id: copyLabel
                anchors.centerIn: parent
                text: copyButton.copied ? NorvoLocalManager.texts.codeCopied : NorvoLocalManager.texts.codeCopy
                color: "#9E9E9E"
                font.pixelSize: 11
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: block.border.color
        }
    }
    TextEdit {
        id: codeText
        objectName: "codeText"
        x: 12
        y: header.height + 10
        width: parent.width - 24
        readOnly: true
        selectByMouse: true
        persistentSelection: true // part of a selection across the reply's blocks
        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
        textFormat: TextEdit.PlainText
        text: block.code
        color: block.textColor
        font.family: "monospace"
        font.pixelSize: block.fontSize
        CodeHighlighter { document: codeText.textDocument; dark: block.dark }
    }
}
