import QtQuick
import Norvo
import NorvoGallery

// The personal page of a user without an own key and without an e-mail address (the user id shows).
RouterView {
    id: scene
    Component.onCompleted: {
        GallerySession.signIn({ "userId": "u-5f3a91c2", "userName": "李明", "leftToken": "5000", "tokenUseType": "1" })
        XRouter.go("home")
        Qt.callLater(() => GallerySession.showTab(scene, 2))
    }
}
