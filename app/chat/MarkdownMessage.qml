import QtQuick
import Norvo

// An agent reply as Markdown: one small selectable document per block; code blocks in a
// monospace font with highlighting. Only the blocks that change are rendered again.
Column {
    id: message
    property string text
    property bool dark: false
    property color textColor: dark ? "white" : "black"
    spacing: 8

    MarkdownBlockModel { id: blocks; text: message.text }

    Repeater {
        model: blocks
        delegate: Loader {
            required property string blockText
            required property bool isCode
            required property string language
            width: message.width
            sourceComponent: isCode ? codeBlock : textBlock

            Component {
                id: textBlock
                TextEdit {
                    id: textBlockEdit
                    objectName: "markdownBlock"
                    width: message.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    // The document is filled from C++: raw HTML in a reply stays text.
                    textFormat: TextEdit.MarkdownText
                    color: message.textColor
                    font.pixelSize: 15
                    onLinkActivated: (link) => LinkPreviewFetcher.openLink(link)
                    HoverHandler { cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.IBeamCursor }
                    MarkdownDocument { id: blockDocument; markdown: blockText; linkColor: ThemeHost.colors.accentColor }
                    // Only once the TextEdit is complete: completing it resets its document.
                    Component.onCompleted: blockDocument.document = textDocument
                }
            }
            Component {
                id: codeBlock
                Rectangle {
                    width: message.width
                    implicitHeight: code.implicitHeight + 20
                    radius: 8
                    color: message.dark ? "#1E1E1E" : "#F4F5F7"
                    border.color: message.dark ? "#2C2C2C" : "#E3E5E8"
                    Text {
                        visible: language.length > 0
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 6
                        text: language
                        color: "#9E9E9E"
                        font.pixelSize: 11
                    }
                    TextEdit {
                        id: code
                        x: 12
                        y: 10
                        width: parent.width - 24
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                        textFormat: TextEdit.PlainText
                        text: blockText
                        color: message.textColor
                        font.family: "monospace"
                        font.pixelSize: 13
                        CodeHighlighter { document: code.textDocument; dark: message.dark }
                    }
                }
            }
        }
    }
}
