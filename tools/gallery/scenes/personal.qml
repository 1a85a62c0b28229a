import QtQuick
import Norvo
import NorvoGallery

// The personal page of a user whose own key is bound and in use (in the tabbed home's third tab).
RouterView {
    id: scene
    Component.onCompleted: {
        GallerySession.signIn({ "userName": "Grace Hopper", "netEmail": "grace.hopper@example.org",
                                "leftToken": "182350", "userBindAppKey": "sk-proj-8fK2xQ9mTz4LwR7v3Dn",
                                "tokenUseType": "2" })
        XRouter.go("home")
        Qt.callLater(() => GallerySession.showTab(scene, 2))
    }
}
