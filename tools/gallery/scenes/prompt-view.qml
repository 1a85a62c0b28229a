import QtQuick
import Norvo

// A community prompt shown read-only: no button, no clear controls.
Item {
    PromptsPage {
        anchors.fill: parent
        sampleTab: 1
        ownModel: ListModel {}
        communityModel: ListModel {
            ListElement { promptId: "c2"; promptTitle: "周报助手"; promptDesc: "把零散的工作记录整理成条理清楚的周报。"; installed: false }
            ListElement { promptId: "c4"; promptTitle: "English writing tutor"; promptDesc: "Corrects your English and explains each change."; installed: true }
        }
    }
    PromptsAddChangePage {
        anchors.fill: parent
        params: ({ "noUsed": "1", "promptTitle": "English writing tutor", "promptDesc": "Corrects your English and explains each change.",
                   "promptContent": "You are a patient English writing tutor. Rewrite the user's text in correct, natural English. Then list each change you made with a one-line reason, so the user learns from it." })
    }
}
