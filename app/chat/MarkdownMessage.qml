import QtQuick
import QtQuick.Controls
import Norvo

// An agent reply as Markdown: one small selectable document per block; code blocks in a
// monospace font with highlighting, quotes behind a bar in the theme's secondary colour, tables
// that scroll sideways when wider than the reply. Only the blocks that change are rendered again,
// and only the rows near the visible part of the conversation have items at all (the others keep
// their height only). One selection runs across the blocks that have items; Ctrl+A copies the
// whole message.
Item {
    id: message
    property string text
    // A reply that arrives: its text is read in place as it grows, and `text` is not shown.
    property GrowingText growingText: null
    property bool dark: false
    property color textColor: dark ? "white" : "black"
    property int fontSize: 15
    property int codeFontSize: 13
    // False for a message inside another one (a quote's blocks): the outer one selects across both.
    property bool ownsSelection: true
    readonly property color quoteBarColor: ThemeHost.scheme.secondary
    // A table's lines and its header row's shade, visible on the reply's bubble.
    readonly property color tableLineColor: dark ? "#3A3A3A" : "#D5D8DC"
    readonly property color tableHeaderColor: dark ? "#2A2A2A" : "#E6E8EB"

    // The visible part of the conversation in this message's coordinates: rows far from it are
    // not drawn. Left open, every row is.
    property real viewTop: -Infinity
    property real viewBottom: Infinity

    implicitHeight: rowLayout.implicitHeight

    MarkdownBlockModel { id: blocks; text: message.text; growingText: message.growingText }

    ReplyRowLayout {
        id: rowLayout
        width: message.width
        height: implicitHeight
        spacing: 8
        model: blocks
        viewTop: message.viewTop
        viewBottom: message.viewBottom

        // A row's item, made only while the row is near the view; the rows are placed by its
        // height as laid out.
        delegate: Item {
            id: block
            required property int index
            required property string blockText
            required property string kind
            required property string language
            width: message.width
            implicitHeight: content.implicitHeight

            Loader {
                id: content
                width: message.width
                sourceComponent: ({ "text": textBlock, "code": codeBlock, "quote": quoteBlock, "table": tableBlock })[block.kind]
            }

            Component {
                id: textBlock
                TextEdit {
                    objectName: "markdownBlock"
                    width: message.width
                    readOnly: true
                    selectByMouse: true
                    persistentSelection: true
                    wrapMode: TextEdit.Wrap
                    // The document is filled from C++: raw HTML in a reply stays text.
                    textFormat: TextEdit.MarkdownText
                    color: message.textColor
                    font.pixelSize: message.fontSize
                    onLinkActivated: (link) => LinkPreviewFetcher.openLink(link)
                    HoverHandler { cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.IBeamCursor }
                    MarkdownDocument { id: blockDocument; markdown: block.blockText; linkColor: ThemeHost.colors.accentColor }
                    // Only once the TextEdit is complete: completing it resets its document.
                    Component.onCompleted: blockDocument.document = textDocument
                }
            }
            Component {
                id: codeBlock
                CodeBlock {
                    width: message.width
                    code: block.blockText
                    language: block.language
                    dark: message.dark
                    textColor: message.textColor
                    fontSize: message.codeFontSize
                }
            }
            Component {
                id: quoteBlock
                Item {
                    objectName: "quoteBlock"
                    width: message.width
                    implicitHeight: quoted.implicitHeight
                    Rectangle {
                        objectName: "quoteBar"
                        width: 3
                        height: parent.height
                        radius: 1.5
                        color: message.quoteBarColor
                    }
                    // What the quote holds is Markdown of its own: paragraphs, lists, code.
                    Loader {
                        id: quoted
                        x: 14
                        width: parent.width - 14
                        source: "MarkdownMessage.qml"
                        onLoaded: {
                            item.ownsSelection = false
                            item.width = Qt.binding(() => quoted.width)
                            item.text = Qt.binding(() => block.blockText)
                            item.dark = Qt.binding(() => message.dark)
                            item.textColor = Qt.binding(() => message.textColor)
                            item.fontSize = Qt.binding(() => message.fontSize)
                            item.codeFontSize = Qt.binding(() => message.codeFontSize)
                        }
                    }
                }
            }
            Component {
                id: tableBlock
                // Wider than the reply: the table scrolls sideways within it.
                Flickable {
                    objectName: "tableBlock"
                    width: message.width
                    implicitHeight: tableText.implicitHeight + (tableScrollBar.visible ? tableScrollBar.height : 0)
                    contentWidth: tableText.implicitWidth
                    contentHeight: tableText.implicitHeight
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    ScrollBar.horizontal: ScrollBar {
                        id: tableScrollBar
                        policy: ScrollBar.AsNeeded
                    }
                    // The header row's shade, under the table's text and lines.
                    Rectangle {
                        objectName: "tableHeaderShade"
                        x: tableDocument.tableHeaderRect.x
                        y: tableDocument.tableHeaderRect.y
                        width: tableDocument.tableHeaderRect.width
                        height: tableDocument.tableHeaderRect.height
                        color: message.tableHeaderColor
                    }
                    TextEdit {
                        id: tableText
                        objectName: "markdownBlock"
                        readOnly: true
                        selectByMouse: true
                        persistentSelection: true
                        wrapMode: TextEdit.NoWrap
                        textFormat: TextEdit.MarkdownText
                        color: message.textColor
                        font.pixelSize: message.fontSize
                        onLinkActivated: (link) => LinkPreviewFetcher.openLink(link)
                        HoverHandler { cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.IBeamCursor }
                        MarkdownDocument {
                            id: tableDocument
                            markdown: block.blockText
                            linkColor: ThemeHost.colors.accentColor
                            tableBorderColor: message.tableLineColor
                        }
                        Component.onCompleted: tableDocument.document = textDocument
                    }
                }
            }
        }
    }

    ReplySelection {
        objectName: "replySelection"
        anchors.fill: rowLayout
        target: rowLayout
        rows: blocks
        enabled: message.ownsSelection
        visible: message.ownsSelection
    }
}
