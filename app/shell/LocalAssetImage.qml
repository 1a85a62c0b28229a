import QtQuick
import Norvo

// One of the application's images by asset name, optionally tinted, inside a tap area that does nothing.
MouseArea {
    id: assetImage
    property string name
    property color tint: "transparent" // transparent: the image's own colours
    property int fit: Image.PreserveAspectFit
    readonly property string extension: "png"
    // The image is made at the size it is drawn, in the screen's pixels.
    readonly property real pixelRatio: Math.max(1, Screen.devicePixelRatio)

    implicitWidth: image.implicitWidth
    implicitHeight: image.implicitHeight

    Image {
        id: image
        anchors.fill: parent
        source: StyleUtil.imageUrl(assetImage.name, assetImage.tint)
        fillMode: assetImage.fit
        sourceSize.width: Math.max(1, Math.ceil(assetImage.width * assetImage.pixelRatio))
        sourceSize.height: Math.max(1, Math.ceil(assetImage.height * assetImage.pixelRatio))
        smooth: true
        mipmap: true
    }
}
