import QtQuick
import Norvo

// The prompt library on its own-prompts tab.
PromptsPage {
    ownModel: ListModel {
        ListElement { promptId: "1"; promptTitle: "Weekly report writer"; promptDesc: "Turns loose notes into a tidy weekly report."; installed: false }
        ListElement { promptId: "2"; promptTitle: "中英互译"; promptDesc: "把中文译成地道的英文，把英文译成通顺的中文。"; installed: false }
        ListElement { promptId: "3"; promptTitle: "Code reviewer"; promptDesc: "Reviews code like a senior engineer and suggests fixes, one finding at a time, most serious first."; installed: false }
        ListElement { promptId: "4"; promptTitle: "Haiku master"; promptDesc: "Answers every question in three lines."; installed: false }
    }
}
