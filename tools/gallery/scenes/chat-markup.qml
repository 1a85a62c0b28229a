import QtQuick
import Norvo

// A reply with angle brackets and HTML outside code, drawn as the characters they are, and a link.
ChatPage {
    params: ({ "uuid": "gallery-chat-markup", "chatName": "Norvo", "maxTokens": "1000", "needContext": "true", "promptId": "" })
    showBack: true
    messageModel: ListModel {
        ListElement {
            messageId: "m1"; previewData: ""; isUser: false; avatarLetter: "N"; dateHeader: false; grouped: false; createdAt: 1718000065000; tips: "96 tokens (with context)"
            text: "Use Vec<T> for lists; then continue.\n\n- item with <div> inside\n- a < b > c holds\n- an open <tag without end\n\n> Option<T> in a quote, <b>not bold</b>\n\n| Type | Markup |\n|---|---|\n| HashMap<K, V> | <span> |\n\nTom &amp; Jerry, and the [Rust book](https://doc.rust-lang.org/book/)."
        }
        ListElement { messageId: "m2"; previewData: ""; isUser: true; avatarLetter: ""; dateHeader: true; grouped: false; createdAt: 1718000060000; tips: ""; text: "Which type holds a list, and what does <div> do?" }
    }
}
