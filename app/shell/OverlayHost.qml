import QtQuick
import Norvo

// Everything shown over the current screen: the panels of Dialogs, the toast and the loading indicator.
Item {
    id: host
    anchors.fill: parent

    Repeater {
        objectName: "panels"
        model: Dialogs
        delegate: NorvoPanel {}
    }
    ToastView {
        z: 2
    }
    TfTranLoadingDialog {}
}
