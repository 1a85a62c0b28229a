import QtQuick
import Norvo

// A chat with a 30-line draft in the message box: the box stops growing at 40 % of the pane and
// scrolls inside, the end of the text in view.
ChatPage {
    id: page
    params: ({ "uuid": "gallery-chat-draft", "chatName": "Norvo", "maxTokens": "1000", "needContext": "true", "promptId": "" })
    showBack: true
    messageModel: ListModel {
        ListElement { messageId: "d1"; previewData: ""; isUser: false; avatarLetter: "N"; dateHeader: false; grouped: false; createdAt: 1718000065000; tips: ""; text: "Paste the log and I will look at it." }
        ListElement { messageId: "d2"; previewData: ""; isUser: true; avatarLetter: ""; dateHeader: true; grouped: false; createdAt: 1718000060000; tips: ""; text: "Can you read a long log?" }
    }
    Timer {
        interval: 50
        running: true
        onTriggered: {
            const input = page.findNamed(page, "input")
            let lines = []
            for (let i = 1; i <= 30; ++i)
                lines.push("2024-06-10 09:" + (10 + i) + " worker " + i + ": request handled in " + (i * 7) + " ms")
            input.text = lines.join("\n")
            input.forceActiveFocus()
            input.cursorPosition = input.length
        }
    }
    function findNamed(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
}
