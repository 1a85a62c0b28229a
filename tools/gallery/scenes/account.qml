import QtQuick
import Norvo
import NorvoGallery

// The account screen over the personal page (a centred panel in desktop style).
RouterView {
    id: scene
    Component.onCompleted: {
        GallerySession.signIn({ "userName": "Grace Hopper", "netEmail": "grace.hopper@example.org",
                                "leftToken": "182350", "tokenUseType": "1" })
        XRouter.go("home")
        Qt.callLater(() => { GallerySession.showTab(scene, 2); XRouter.push("changeName") })
    }
}
