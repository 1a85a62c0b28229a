import QtQuick
import Norvo

// Everything shown over the current screen: the panels of Dialogs, the loading indicator, the
// shortcuts panel, the save dialog and the toast. All of them live in the window's overlay; the
// toast stays above the others.
Item {
    id: host
    anchors.fill: parent

    Repeater {
        objectName: "panels"
        model: Dialogs
        delegate: NorvoPanel {}
    }
    TfTranLoadingDialog {}
    ShortcutsPanel { id: shortcutsPanel }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("showShortcuts")
        onActivated: shortcutsPanel.opened ? shortcutsPanel.close() : shortcutsPanel.open()
    }
    SaveFileDialog {}
    ToastView {}
}
