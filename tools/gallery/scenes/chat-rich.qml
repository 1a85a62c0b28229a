import QtQuick
import Norvo

// A reply with a heading that holds a link, a quote holding code, and a table wider than the
// bubble (it scrolls sideways).
ChatPage {
    params: ({ "uuid": "gallery-chat-rich", "chatName": "Norvo", "maxTokens": "1000", "needContext": "true", "promptId": "" })
    showBack: true
    messageModel: ListModel {
        ListElement {
            messageId: "r1"; previewData: ""; isUser: false; avatarLetter: "N"; dateHeader: false; grouped: false; createdAt: 1718000065000; tips: "233 tokens (with context)"
            text: "## Read [the style guide](https://example.org/guide) first\n\n> The guide keeps loops short:\n> ```js\n> const total = values.map(value => value * factor).filter(value => value > limit).reduce((a, b) => a + b, 0);\n> ```\n> Prefer names over comments.\n\n| Name | Kind | Size | Owner | Created | Modified | Description |\n|---|---|---|---|---|---|---|\n| report.pdf | document | 1.2 MB | alice | 2024-01-02 | 2024-03-04 | the quarterly report |\n| photo.png | image | 3.4 MB | bob | 2024-02-03 | 2024-04-05 | a photo of the team |\n\nThe table scrolls sideways when it is wider than the reply."
        }
        ListElement { messageId: "r2"; previewData: ""; isUser: true; avatarLetter: ""; dateHeader: true; grouped: false; createdAt: 1718000060000; tips: ""; text: "Quote the guide on loops and list the files." }
    }
}
