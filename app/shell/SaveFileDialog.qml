import QtQuick
import QtQuick.Dialogs
import Norvo

// The platform's save dialog, opened for SaveFileChoice and answering it.
FileDialog {
    id: dialog
    objectName: "saveFileDialog"
    fileMode: FileDialog.SaveFile
    onAccepted: SaveFileChoice.chosen(selectedFile)
    onRejected: SaveFileChoice.cancelled()

    property Connections requests: Connections {
        target: SaveFileChoice
        function onDialogRequested(folder, file, nameFilters) {
            dialog.nameFilters = nameFilters
            dialog.currentFolder = folder
            dialog.selectedFile = file
            dialog.open()
        }
    }
}
