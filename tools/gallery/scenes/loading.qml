import QtQuick
import Norvo

// The loading indicator over the first screen.
RouterView {
    Component.onCompleted: XLoading.showIndicator()
}
