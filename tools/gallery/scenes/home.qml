import QtQuick
import Norvo

// The home screen of a signed-out user: the empty chat list (and, on the desktop, the placeholder pane).
RouterView {
    Component.onCompleted: XRouter.go("home")
}
