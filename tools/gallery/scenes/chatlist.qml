import QtQuick
import Norvo

// The chat list with rows, the second one selected.
ChatListPage {
    rowModel: ListModel {
        ListElement { chatId: "1"; initial: "W"; chatName: "Weekly report"; shortMsg: "Here is a summary of the three items you listed…"; selected: false; isLast: false }
        ListElement { chatId: "2"; initial: "P"; chatName: "Python help"; shortMsg: "Both accept a key function, e.g. key=str.lower."; selected: true; isLast: false }
        ListElement { chatId: "3"; initial: "旅"; chatName: "旅行计划"; shortMsg: "第一天：上午参观博物馆，下午沿河散步。"; selected: false; isLast: false }
        ListElement { chatId: "4"; initial: "R"; chatName: "Recipe ideas"; shortMsg: "A quick tomato soup needs only five ingredients."; selected: false; isLast: false }
        ListElement { chatId: "5"; initial: "E"; chatName: "English practice"; shortMsg: "Great! Your sentence is correct; one small tip…"; selected: false; isLast: true }
    }
}
