import QtQuick
import Norvo

// A toast over the first screen.
RouterView {
    Component.onCompleted: ToastUtil.showText(NorvoLocalManager.texts.netError)
}
