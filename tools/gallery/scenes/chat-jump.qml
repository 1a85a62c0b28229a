import QtQuick
import Norvo

// A long chat scrolled up to older messages: the "jump to latest" control shows over the corner.
ChatPage {
    id: page
    params: ({ "uuid": "gallery-chat-jump", "chatName": "Norvo", "maxTokens": "1000", "needContext": "true", "promptId": "" })
    showBack: true
    messageModel: ListModel {
        id: sample
        Component.onCompleted: {
            for (let i = 24; i >= 1; --i)
                append({ messageId: "j" + i, previewData: "", isUser: i % 2 === 0, avatarLetter: "N", dateHeader: i === 1,
                         grouped: false, createdAt: 1718000000000 + i * 60000, tips: "",
                         text: i % 2 === 0 ? "Question " + i + ": and what comes next?" : "Answer " + i + ".\n\nA paragraph of the reply, long enough to take a few lines in the bubble of the conversation." })
        }
    }
    Timer {
        interval: 100
        running: true
        onTriggered: {
            const list = page.findNamed(page, "conversation")
            list.positionViewAtIndex(10, 1 /* ListView.Center */)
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
