import QtQuick
import Norvo

// An agent reply as Markdown: one small selectable document per block; code blocks in a
// monospace font with highlighting. Only the blocks that change are rendered again.
Column {
    id: message
    property string text
    property bool dark: false
    property color textColor: dark ? "white" : "black"
    property int fontSize: 15
    property int codeFontSize: 13
    spacing: 8

    MarkdownBlockModel { id: blocks; text: message.text }

    Repeater {
        model: blocks
        delegate: Loader {
            id: block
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
                    font.pixelSize: message.fontSize
                    onLinkActivated: (link) => LinkPreviewFetcher.openLink(link)
                    HoverHandler { cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.IBeamCursor }
                    MarkdownDocument { id: blockDocument; markdown: blockText; linkColor: ThemeHost.colors.accentColor }
                    // Only once the TextEdit is complete: completing it resets its document.
                    Component.onCompleted: blockDocument.document = textDocument
                }
            }
            Component {
                id: codeBlock
                CodeBlock {
                    width: message.width
                    code: blockText
                    language: block.language
                    dark: message.dark
                    textColor: message.textColor
                    fontSize: message.codeFontSize
                }
            }
        }
    }
}
