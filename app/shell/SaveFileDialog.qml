import QtQuick
import QtQuick.Dialogs
import Norvo

// The platform's save dialog, opened (by the overlay host) for SaveFileChoice and answering it.
FileDialog {
    id: dialog
    objectName: "saveFileDialog"
    fileMode: FileDialog.SaveFile
    onAccepted: SaveFileChoice.chosen(selectedFile)
    onRejected: SaveFileChoice.cancelled()

    function ask(folder, file, filters) {
        dialog.nameFilters = filters
        dialog.currentFolder = folder
        dialog.selectedFile = file
        dialog.open()
    }
}
