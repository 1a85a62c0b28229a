import QtQuick
import Norvo

// The preview of the page a reply links to: its image, its title and a line of its description.
// Tapping the image or the title opens the page in the browser.
Rectangle {
    id: card
    property var preview: null
    property bool dark: false
    readonly property string link: preview && preview.link ? preview.link : ""
    readonly property string imageUrl: preview && preview.image && preview.image.url ? preview.image.url : ""
    readonly property string title: preview && preview.title ? preview.title : ""
    readonly property string description: preview && preview.description ? preview.description : ""
    readonly property bool hasPreview: link.length > 0 && (title.length > 0 || imageUrl.length > 0)

    visible: hasPreview
    implicitHeight: hasPreview ? column.implicitHeight + 20 : 0
    radius: 10
    color: dark ? "#262626" : "white"
    border.color: dark ? "#333333" : "#E3E5E8"
    border.width: 1

    Column {
        id: column
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 6

        Image {
            id: image
            objectName: "previewImage"
            width: parent.width
            height: visible ? Math.min(160, Math.round(width * 0.5)) : 0
            visible: card.imageUrl.length > 0 && status !== Image.Error
            source: card.imageUrl
            asynchronous: true
            cache: true
            fillMode: Image.PreserveAspectCrop
            clip: true
            sourceSize.width: 640
            // A MouseArea keeps the press to itself: one click opens the page once, even while
            // the column has not yet placed the image and the title apart.
            MouseArea {
                objectName: "previewImageArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: LinkPreviewFetcher.openLink(card.link)
            }
        }
        Text {
            objectName: "previewTitle"
            width: parent.width
            visible: text.length > 0
            text: card.title
            color: "#337BF6"
            font.pixelSize: 14
            font.bold: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            MouseArea {
                objectName: "previewTitleArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: LinkPreviewFetcher.openLink(card.link)
            }
        }
        Text {
            width: parent.width
            visible: text.length > 0
            text: card.description
            color: "#8A8A8A"
            font.pixelSize: 12
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
