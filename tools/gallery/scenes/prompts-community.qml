import QtQuick
import Norvo

// The prompt library on its community tab: installed prompts have a grey, inert button.
PromptsPage {
    sampleTab: 1
    ownModel: ListModel {}
    communityModel: ListModel {
        ListElement { promptId: "c1"; promptTitle: "中英互译"; promptDesc: "把中文译成地道的英文，把英文译成通顺的中文。"; installed: true }
        ListElement { promptId: "c2"; promptTitle: "周报助手"; promptDesc: "把零散的工作记录整理成条理清楚的周报。"; installed: false }
        ListElement { promptId: "c3"; promptTitle: "代码审查"; promptDesc: "像资深工程师一样审查代码，指出缺陷并给出改进建议。"; installed: false }
        ListElement { promptId: "c4"; promptTitle: "English writing tutor"; promptDesc: "Corrects your English and explains each change."; installed: true }
        ListElement { promptId: "c5"; promptTitle: "Interview coach"; promptDesc: "Asks one interview question at a time and reviews your answer."; installed: false }
    }
}
