import QtQuick
import Norvo

// The settings page opened over the home screen (a panel over the dimmed window on the desktop).
RouterView {
    Component.onCompleted: {
        XRouter.go("home")
        XRouter.push("settingName")
    }
}
