import QtQuick
import Norvo

// The prompt editor adding a prompt, over the prompt library: a dialog on the desktop, a sheet on phones.
Item {
    PromptsPage {
        anchors.fill: parent
        ownModel: ListModel {
            ListElement { promptId: "1"; promptTitle: "Weekly report writer"; promptDesc: "Turns loose notes into a tidy weekly report."; installed: false }
            ListElement { promptId: "2"; promptTitle: "Haiku master"; promptDesc: "Answers every question in three lines."; installed: false }
        }
    }
    PromptsAddChangePage {
        anchors.fill: parent
        params: ({ "isAdd": "1" })
    }
}
