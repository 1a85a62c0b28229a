import QtQuick
import Norvo

// A chat with a finished Markdown reply (heading, list, table, code) under an earlier exchange.
ChatPage {
    params: ({ "uuid": "gallery-chat", "chatName": "Norvo", "maxTokens": "1000", "needContext": "true", "promptId": "" })
    showBack: true
    messageModel: ListModel {
        ListElement {
            messageId: "g1"; previewData: ""; isUser: false; avatarLetter: "N"; dateHeader: false; grouped: false; createdAt: 1718000065000; tips: "412 tokens (with context)"
            text: "## Sorting in Python\n\nThere are **two** common ways to sort a list:\n\n- `sorted(items)` returns a *new* list\n- `items.sort()` sorts in place\n\n| Method | Returns | Stable |\n|---|---|---|\n| sorted() | new list | yes |\n| list.sort() | None | yes |\n\n```python\ndef top_scores(scores, n=3):\n    # highest first\n    return sorted(scores, reverse=True)[:n]\n\nprint(top_scores([42, 7, 19, 88]))\n```\n\nBoth accept a `key` function, e.g. `key=str.lower`."
        }
        ListElement { messageId: "g2"; previewData: ""; isUser: true; avatarLetter: ""; dateHeader: true; grouped: false; createdAt: 1718000060000; tips: ""; text: "How do I sort a list in Python? Show a table and an example." }
        ListElement { messageId: "g3"; previewData: ""; isUser: false; avatarLetter: "N"; dateHeader: false; grouped: false; createdAt: 1717990005000; tips: "38 tokens (with context)"; text: "Hello! Ask me anything about code, writing or ideas." }
        ListElement { messageId: "g4"; previewData: ""; isUser: true; avatarLetter: ""; dateHeader: true; grouped: false; createdAt: 1717990000000; tips: ""; text: "Hi 👋" }
    }
}
