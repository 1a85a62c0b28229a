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
    // The loading indicator, the shortcuts panel and the save dialog are not part of the first
    // screen, and each brings a module nothing else at start needs (the animation player, the
    // layouts, the dialogs). Each is loaded by address (naming its type would load its modules
    // with this file) when it is first needed, and then stays; the indicator only once it has
    // to be drawn (opening a chat shows and hides it in one go).
    Loader {
        active: XLoading.needed
        source: "qrc:/Norvo/TfTranLoadingDialog.qml"
    }
    Loader {
        id: shortcutsPanel
        active: false
        source: "qrc:/Norvo/ShortcutsPanel.qml"
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("showShortcuts")
        onActivated: {
            shortcutsPanel.active = true
            shortcutsPanel.item.opened ? shortcutsPanel.item.close() : shortcutsPanel.item.open()
        }
    }
    Loader {
        id: saveFileDialog
        active: false
        source: "qrc:/Norvo/SaveFileDialog.qml"
    }
    Connections {
        target: SaveFileChoice
        function onDialogRequested(folder, file, nameFilters) {
            saveFileDialog.active = true
            saveFileDialog.item.ask(folder, file, nameFilters)
        }
    }
    ToastView {}
}
