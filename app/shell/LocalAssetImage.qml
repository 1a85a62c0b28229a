import QtQuick
import Norvo

// One of the application's images by asset name, optionally tinted, inside a tap area that does nothing.
MouseArea {
    id: assetImage
    property string name
    property color tint: "transparent" // transparent: the image's own colours
    property int fit: Image.PreserveAspectFit
    readonly property string extension: "png"

    implicitWidth: image.implicitWidth
    implicitHeight: image.implicitHeight

    Image {
        id: image
        anchors.fill: parent
        source: StyleUtil.imageUrl(assetImage.name, assetImage.tint)
        fillMode: assetImage.fit
        sourceSize.width: Math.max(1, assetImage.width * 3)
        sourceSize.height: Math.max(1, assetImage.height * 3)
        smooth: true
        mipmap: true
    }
}
