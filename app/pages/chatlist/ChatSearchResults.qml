import QtQuick
import QtQuick.Controls
import Norvo

// The results of the search: grouped by chat under the chat's name, newest first, each a snippet
// of the message with its matches marked; a click opens the chat at that message.
Item {
    id: results
    required property ChatSearchState search

    ListView {
        id: resultList
        objectName: "searchResults"
        anchors.fill: parent
        clip: true
        model: results.search.results
        boundsBehavior: Flickable.DragAndOvershootBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: hit
            required property int index
            required property string chatName
            required property bool firstInChat
            required property string snippet
            required property bool isReply
            width: ListView.view.width
            height: (firstInChat ? 30 : 0) + resultRow.height

            Text {
                objectName: "searchChatName"
                visible: hit.firstInChat
                x: 16
                y: 8
                width: parent.width - 32
                text: hit.chatName
                color: ThemeHost.colors.secondaryTextColor
                font.pixelSize: 12
                font.bold: true
                elide: Text.ElideRight
            }

            Rectangle {
                id: resultRow
                objectName: "searchResult"
                y: hit.firstInChat ? 30 : 0
                width: parent.width
                height: snippetText.implicitHeight + 20
                color: rowArea.containsMouse ? ThemeHost.colors.cardColor : "transparent"

                Rectangle {
                    id: kind
                    objectName: "searchKind"
                    x: 16
                    y: 11
                    width: kindLabel.implicitWidth + 10
                    height: 18
                    radius: 4
                    color: hit.isReply ? ThemeHost.colors.secondaryTextColor : ThemeHost.colors.accentColor
                    Text {
                        id: kindLabel
                        anchors.centerIn: parent
                        text: hit.isReply ? NorvoLocalManager.texts.searchReply : NorvoLocalManager.texts.searchYou
                        color: "white"
                        font.pixelSize: 11
                    }
                }
                Text {
                    id: snippetText
                    objectName: "searchSnippet"
                    anchors.left: kind.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    y: 10
                    text: hit.snippet
                    textFormat: Text.StyledText
                    color: ThemeHost.colors.textColor
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    x: 16
                    width: parent.width - 32
                    height: 0.5
                    color: ThemeHost.colors.dividerColor
                }
                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: results.search.open(hit.index)
                }
            }
        }
    }

    Text {
        objectName: "searchNoResults"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        visible: results.search.noResults
        text: NorvoLocalManager.texts.searchNoResults
        color: ThemeHost.colors.secondaryTextColor
        font.pixelSize: 14
    }
}
