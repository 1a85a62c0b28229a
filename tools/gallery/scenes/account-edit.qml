import QtQuick
import Norvo
import NorvoGallery

// The account screen with its name editor open.
RouterView {
    id: scene
    Component.onCompleted: {
        GallerySession.signIn({ "userName": "Grace Hopper", "netEmail": "grace.hopper@example.org",
                                "leftToken": "182350", "tokenUseType": "1" })
        XRouter.go("home")
        Qt.callLater(() => { GallerySession.showTab(scene, 2); XRouter.push("changeName") })
    }
    Timer {
        interval: 300
        running: true
        onTriggered: {
            const found = scene.findPage(scene)
            if (found)
                found.editorId = Dialogs.showNorvoEditContentDialog(found.editorComponent, {})
        }
    }
    function findPage(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.editorComponent !== undefined)
                return child
            const deeper = findPage(child)
            if (deeper)
                return deeper
        }
        return null
    }
}
