import QtQuick
import QtQuick.Controls
import Norvo

// The screen of one chat: title bar, the conversation with its input line, the stop and retry
// controls, and the settings popup. Everything comes from ChatPageState.
Page {
    id: page
    property var params: ({})
    property int routeKey: 0
    property bool showBack: true
    // The conversation shown: the controller's messages (the gallery passes a sample list).
    property var messageModel: pageState.messages
    readonly property bool dark: ThemeHost.isDark
    readonly property bool zh: NorvoLocalManager.languageCode === "zh"
    readonly property color accent: "#337BF6"

    background: Rectangle { color: page.dark ? "#131313" : "white" }

    ChatPageState {
        id: pageState
        params: page.params
        routeKey: page.routeKey
        onCloseRequested: XRouter.popRoute(page.routeKey)
        onJumpToBottom: { conversation.focusedRow = -1; conversation.positionViewAtBeginning() }
        onFocusRequested: (row) => conversation.centerOn(row)
        onHighlightChanged: if (highlightedMessageId === "") conversation.focusedRow = -1
        onSettingsSaved: if (page.settingsId >= 0) Dialogs.close(page.settingsId)
    }
    property int settingsId: -1

    // The message text size: Ctrl+Plus (or Ctrl+=), Ctrl+Minus, Ctrl+0. Only the chat on screen
    // listens, so that screens kept below it do not make the keys ambiguous.
    Shortcut {
        enabled: page.visible
        sequences: KeyboardShortcuts.sequences("textBigger")
        onActivated: DeviceSettings.growTextSize()
    }
    Shortcut {
        enabled: page.visible
        sequences: KeyboardShortcuts.sequences("textSmaller")
        onActivated: DeviceSettings.shrinkTextSize()
    }
    Shortcut {
        enabled: page.visible
        sequences: KeyboardShortcuts.sequences("textReset")
        onActivated: DeviceSettings.resetTextSize()
    }
    // Escape stops a reply being received (or leaves the edit); an open panel takes it first, and
    // so does a screen opened over the chat (the settings panel stays painted over it).
    Shortcut {
        enabled: page.visible && XRouter.depth > 0 && XRouter.topRouteKey() === page.routeKey
                 && (pageState.stopVisible || pageState.editingMessageId.length > 0)
        sequences: KeyboardShortcuts.sequences("escape")
        onActivated: pageState.escape()
    }
    Shortcut {
        enabled: page.visible
        sequences: KeyboardShortcuts.sequences("copyReply")
        onActivated: pageState.copyNewestReply()
    }
    Shortcut {
        enabled: page.visible
        sequences: KeyboardShortcuts.sequences("focusInput")
        onActivated: input.forceActiveFocus()
    }

    // After the first frame; the message box takes the keys, ready for the next question.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            pageState.start()
            input.forceActiveFocus()
        }
    }

    header: Rectangle {
        implicitHeight: 56
        color: page.dark ? "#131313" : "white"
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 0.5; color: ThemeHost.colors.dividerColor }
        // Phones only. Loaded by address: naming the icon's type here would load its drawing
        // module with every chat, also on desktops, where the chat has no back button.
        Loader {
            objectName: "backButton"
            active: page.showBack
            visible: active
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/Norvo/NavigationIcon.qml"
            onLoaded: {
                item.kind = "back"
                item.color = Qt.binding(() => ThemeHost.colors.textColor)
                item.clicked.connect(() => XRouter.popRoute(page.routeKey))
            }
        }
        MouseArea {
            objectName: "titleArea"
            anchors.centerIn: parent
            width: parent.width - 2 * Math.max(clearButton.width + exportButton.width + 8, 48)
            height: parent.height
            cursorShape: Qt.PointingHandCursor
            // Built from its own file at the first opening: its controls are loaded only then.
            onClicked: page.settingsId = Dialogs.showNorvoContentDialog("qrc:/Norvo/ChatSettingsPanel.qml",
                                                                        { "pageState": pageState },
                                                                        page.dark ? "#131313" : "white")
            Column {
                id: titleColumn
                anchors.centerIn: parent
                width: parent.width
                spacing: 2
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 4
                    Text {
                        objectName: "chatTitle"
                        width: Math.min(implicitWidth, titleColumn.width - 24)
                        text: pageState.chatName
                        color: ThemeHost.colors.textColor
                        font.pixelSize: 18
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text { text: "▾"; color: ThemeHost.colors.textColor; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
                }
                Rectangle {
                    objectName: "promptLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: pageState.promptTitle.length > 0
                    radius: 8
                    color: page.accent
                    width: Math.min(promptText.implicitWidth + 12, titleColumn.width)
                    height: promptText.implicitHeight + 4
                    Text {
                        id: promptText
                        anchors.centerIn: parent
                        width: parent.width - 12
                        text: "Prompt : " + pageState.promptTitle
                        color: "white"
                        font.pixelSize: 10
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }
        }
        MouseArea {
            id: clearButton
            objectName: "clearButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: clearText.implicitWidth + 16
            height: 36
            cursorShape: Qt.PointingHandCursor
            onClicked: Dialogs.showAlert(NorvoLocalManager.texts.tips, NorvoLocalManager.texts.clearMsg,
                                         NorvoLocalManager.texts.confirm, NorvoLocalManager.texts.cancel,
                                         function() { pageState.clearAllMessage() })
            Text { id: clearText; anchors.centerIn: parent; text: NorvoLocalManager.texts.clear; color: ThemeHost.colors.textColor; font.pixelSize: 15 }
        }
        MouseArea {
            id: exportButton
            objectName: "exportButton"
            anchors.right: clearButton.left
            anchors.verticalCenter: parent.verticalCenter
            width: exportText.implicitWidth + 16
            height: 36
            cursorShape: Qt.PointingHandCursor
            enabled: !pageState.exporting
            onClicked: {
                exportMenu.active = true
                exportMenu.item.popup(exportButton, 0, exportButton.height)
            }
            Text { id: exportText; anchors.centerIn: parent; text: NorvoLocalManager.texts.exportMenu; color: ThemeHost.colors.textColor; font.pixelSize: 15; opacity: parent.enabled ? 1 : 0.4 }
            // Built at the first click: most chats are never exported.
            Loader {
                id: exportMenu
                active: false
                sourceComponent: Menu {
                    objectName: "exportMenu"
                    MenuItem { objectName: "exportMarkdown"; text: NorvoLocalManager.texts.exportMarkdown; onTriggered: pageState.exportChat("markdown") }
                    MenuItem { objectName: "exportJson"; text: NorvoLocalManager.texts.exportJson; onTriggered: pageState.exportChat("json") }
                }
            }
        }
    }

    // From the top: the banner (when shown), the conversation, then the bars and the input line.
    // Shown while the database refuses messages: they wait in memory until it takes them. Made
    // only then.
    Loader {
        id: unsavedBanner
        active: pageState.unsavedBannerVisible
        width: parent.width
        sourceComponent: Rectangle {
            objectName: "unsavedBanner"
            implicitHeight: Math.round(Math.max(bannerText.implicitHeight, unsavedRetry.implicitHeight)) + 16
            color: page.dark ? "#4A2A10" : "#FFF1DC"
            Column {
                id: bannerText
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: unsavedRetry.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "unsavedBannerTitle"
                    width: parent.width
                    text: pageState.unsavedBannerTitle
                    color: page.dark ? "#FFD9A8" : "#8A4B00"
                    font.pixelSize: 14
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "unsavedBannerReason"
                    width: parent.width
                    text: pageState.unsavedBannerReason
                    color: page.dark ? "#FFD9A8" : "#8A4B00"
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
            Button {
                id: unsavedRetry
                objectName: "unsavedRetry"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: NorvoLocalManager.texts.storageRetry
                flat: true
                onClicked: pageState.retrySaving()
            }
        }
    }

    ListView {
        id: conversation
        objectName: "conversation"
        y: unsavedBanner.item ? unsavedBanner.item.height : 0
        width: parent.width
        height: bottomBars.y - y
        clip: true
        model: page.messageModel
        verticalLayoutDirection: ListView.BottomToTop
        spacing: 14
        topMargin: 12
        // Rows are made a short way (40 px) ahead of the view: each reply is a document of
        // laid-out blocks, and a longer buffer kept several of them made out of sight in every
        // open chat; without any, each row is made and settles its height in the frame in which
        // it first shows, which costs scrolling frames.
        cacheBuffer: 40
        onMovementStarted: { focusedRow = -1; input.focus = false }
        // The message a search result opened the chat at stays centred while the replies around
        // it lay out their rows (a frame after they are made, which moves it), until the user
        // moves the view or the highlight ends.
        property int focusedRow: -1
        function centerOn(row) {
            focusedRow = row
            positionViewAtIndex(row, ListView.Center)
        }
        function centerOnFocusedRow() {
            if (focusedRow >= 0 && !moving)
                positionViewAtIndex(focusedRow, ListView.Center)
        }
        onContentHeightChanged: if (focusedRow >= 0) Qt.callLater(centerOnFocusedRow)
        // Bottom to top: the top (y beginning) is the oldest message shown. Reaching it loads
        // the next older page, and so does a page short enough to leave the top in view.
        onAtYBeginningChanged: pageState.topInView(atYBeginning)
        // While the view moves, the next older page comes in as soon as the loaded messages
        // above the view are fewer than two views' height, long before the top: the top would
        // end a wheel's movement, and a drag (a finger, two fingers on a touchpad) keeps the
        // top it started with and would only stretch past it, even with the page in.
        readonly property bool movingNearTop: moving && contentY - originY + topMargin < 2 * height
        // Told after the change, not from within it: the page coming in changes the extent,
        // which the binding reads, and would re-enter the binding while it is still being set.
        onMovingNearTopChanged: if (movingNearTop) Qt.callLater(conversation.reportNearTop)
        function reportNearTop() { pageState.topInView(true) }
        // Bottom to top: the y end is the newest message.
        onAtYEndChanged: pageState.newestInView(atYEnd)
        onCountChanged: Qt.callLater(conversation.reportTopAfterLayout)
        // A page that leaves the view still near the top, or the top in view, asks for the next.
        function reportTopAfterLayout() {
            forceLayout()
            pageState.topInView(atYBeginning || movingNearTop)
        }
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: bubbleRow
            required property int index
            required property string messageId
            required property string text
            required property var model
            // The newest reply's text while it arrives, read in place (null otherwise, and in
            // message lists that have no such role).
            readonly property GrowingText growingText: model.growingText ?? null
            required property var previewData
            required property string tips
            required property bool isUser
            required property string avatarLetter
            required property bool dateHeader
            required property bool grouped
            required property var createdAt
            readonly property bool onlyEmoji: ChatText.isOnlyEmoji(text)
            // Replies shown from history ask for their link's preview when they first appear.
            Component.onCompleted: if (!isUser) pageState.requestLinkPreview(messageId)
            readonly property real headerHeight: dateHeader ? 34 : (grouped ? -10 : 0)
            // A row holds the question's bubble or the reply's column, never both.
            readonly property Item bubble: body.item ? (isUser ? body.item : body.item.bubble) : null
            readonly property real bubbleRight: body.x + (bubble ? bubble.x + bubble.width : 0)
            readonly property real bubbleTop: body.y
            // Set by the toolbar, which comes and goes with the pointer (not bound: that would loop).
            property bool toolbarHovered: false
            readonly property bool pointed: rowHover.hovered || toolbarHovered
            // The pointed message draws over its neighbours: its toolbar reaches into the gap.
            z: pointed ? 1 : 0
            width: ListView.view.width
            implicitHeight: headerHeight + body.height

            // The message a search result opened the chat at, for a moment.
            Rectangle {
                objectName: "focusHighlight"
                visible: bubbleRow.messageId === pageState.highlightedMessageId
                x: 6
                y: Math.max(0, bubbleRow.headerHeight) - 6
                width: parent.width - 12
                height: parent.height - Math.max(0, bubbleRow.headerHeight) + 12
                radius: 12
                color: Qt.rgba(0x33 / 255, 0x7B / 255, 0xF6 / 255, page.dark ? 0.28 : 0.14)
            }

            Text {
                objectName: "dateHeader"
                visible: bubbleRow.dateHeader
                width: parent.width
                height: 24
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                // Most rows have no header: their date is neither formatted nor laid out.
                text: bubbleRow.dateHeader && bubbleRow.createdAt > 0 ? Qt.formatDateTime(new Date(bubbleRow.createdAt), "yyyy-MM-dd hh:mm") : ""
                color: "#8A8A8A"
                font.pixelSize: 12
            }

            Component {
                id: questionComponent
                RoundedRectangle {
                    id: questionBubble
                    width: Math.min(userText.implicitWidth + 28, bubbleRow.width * 0.75)
                    height: userText.implicitHeight + 20
                    radius: 14
                    color: bubbleRow.onlyEmoji ? "transparent" : page.accent
                    TextEdit {
                        id: userText
                        x: 14
                        y: 10
                        width: parent.width - 28
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: bubbleRow.text
                        color: "white"
                        font.pixelSize: bubbleRow.onlyEmoji ? 40 : DeviceSettings.messageFontSize
                        persistentSelection: true
                    }
                    // Dragging on the text selects it rather than scrolling the conversation.
                    ReplySelection { anchors.fill: parent; target: questionBubble }
                }
            }

            HoverHandler { id: rowHover; enabled: pageState.desktopStyle }
            // Phones: a long press opens the message's actions. The handler lies over the
            // message and only watches the press (a passive grab), so it sees it before the
            // text, which takes it to select, and a short tap or a drag still reaches the text.
            // The menu opens where the finger is (a touch screen has no cursor to open at).
            Loader {
                active: !pageState.desktopStyle
                anchors.fill: parent
                z: 3
                sourceComponent: Item {
                    id: longPressArea
                    TapHandler {
                        id: longPress
                        onLongPressed: messageMenu.popup(longPressArea, longPress.point.position.x, longPress.point.position.y)
                    }
                    Menu {
                        id: messageMenu
                        objectName: "messageMenu"
                        // A card of its own: the style's plain white would vanish on the white chat.
                        background: Rectangle {
                            implicitWidth: 160
                            color: ThemeHost.colors.cardColor
                            border.color: ThemeHost.colors.dividerColor
                            border.width: 1
                            radius: 10
                        }
                        MenuItem { objectName: "messageMenuCopy"; text: NorvoLocalManager.texts.messageCopy; onTriggered: pageState.copyMessage(bubbleRow.messageId) }
                        MenuItem {
                            visible: bubbleRow.messageId === pageState.newestQuestionId
                            height: visible ? implicitHeight : 0
                            text: NorvoLocalManager.texts.messageEdit
                            onTriggered: page.editMessage(bubbleRow.messageId)
                        }
                        MenuItem {
                            visible: bubbleRow.messageId === pageState.newestReplyId
                            height: visible ? implicitHeight : 0
                            text: NorvoLocalManager.texts.messageRegenerate
                            onTriggered: pageState.regenerate()
                        }
                    }
                }
            }
            // Desktop: the toolbar over the bubble's top right corner while the pointer is on
            // the message or on the toolbar itself.
            Loader {
                active: pageState.desktopStyle && bubbleRow.pointed
                z: 2
                x: bubbleRow.bubbleRight - width - 8
                // Inside the conversation's visible area, also for a message at its top edge.
                y: Math.max(bubbleRow.bubbleTop - height / 2, conversation.contentY - bubbleRow.y + 2)
                sourceComponent: MessageToolbar {
                    objectName: "messageToolbar"
                    createdAt: bubbleRow.createdAt
                    canEdit: bubbleRow.messageId === pageState.newestQuestionId
                    canRegenerate: bubbleRow.messageId === pageState.newestReplyId
                    dark: page.dark
                    onHoveredChanged: bubbleRow.toolbarHovered = hovered
                    Component.onDestruction: bubbleRow.toolbarHovered = false
                    onCopyClicked: pageState.copyMessage(bubbleRow.messageId)
                    onEditClicked: page.editMessage(bubbleRow.messageId)
                    onRegenerateClicked: pageState.regenerate()
                }
            }

            // The question's bubble on the right, or the reply's column on the left. Declared last:
            // of the row's children, it is the one found at a point over the bubble.
            Loader {
                id: body
                x: bubbleRow.isUser ? bubbleRow.width - width - 16 : 16
                y: Math.max(0, bubbleRow.headerHeight)
                sourceComponent: bubbleRow.isUser ? questionComponent : replyComponent
            }
            Component {
                id: replyComponent
                Row {
                    readonly property Item bubble: agentBubble
                    spacing: 10
                    RoundedRectangle {
                        opacity: bubbleRow.grouped ? 0 : 1
                        width: 32
                        height: 32
                        radius: 8
                        color: page.accent
                        Text { anchors.centerIn: parent; text: bubbleRow.avatarLetter; color: "white"; font.pixelSize: 15; font.bold: true }
                    }
                    RoundedRectangle {
                        id: agentBubble
                        width: Math.min(bubbleRow.width - 32 - 10 - 32, 760)
                        implicitHeight: agentBody.implicitHeight + 24
                        height: implicitHeight
                        radius: 14
                        color: page.dark ? "#1F1F1F" : "#F2F3F5"
                        Column {
                            id: agentBody
                            x: 14
                            y: 12
                            width: parent.width - 28
                            spacing: 6
                            Loader {
                                width: parent.width
                                sourceComponent: bubbleRow.onlyEmoji ? emojiText : markdownText
                                Component {
                                    id: markdownText
                                    MarkdownMessage {
                                        width: agentBody.width
                                        // The message sits at the top of the bubble's body.
                                        viewTop: conversation.contentY - bubbleRow.y - body.y - agentBody.y
                                        viewBottom: viewTop + conversation.height
                                        text: bubbleRow.text
                                        growingText: bubbleRow.growingText
                                        dark: page.dark
                                        fontSize: DeviceSettings.messageFontSize
                                        codeFontSize: DeviceSettings.codeFontSize
                                    }
                                }
                                Component {
                                    id: emojiText
                                    TextEdit { text: bubbleRow.text; readOnly: true; selectByMouse: true; font.pixelSize: 40 }
                                }
                            }
                            // Most replies link to no page: the card is made for those that do.
                            Loader {
                                width: parent.width
                                active: !!bubbleRow.previewData
                                visible: status === Loader.Ready && item.hasPreview
                                sourceComponent: LinkPreviewCard {
                                    objectName: "linkPreview"
                                    width: parent.width
                                    preview: bubbleRow.previewData
                                    dark: page.dark
                                }
                            }
                            Text {
                                objectName: "tipsLine"
                                visible: bubbleRow.tips.length > 0
                                width: parent.width
                                horizontalAlignment: Text.AlignRight
                                text: bubbleRow.tips
                                color: "#8A8A8A"
                                font.pixelSize: 13
                            }
                        }
                    }
                }
            }
        }

        // Bottom to top, the header sits under the newest message: the reply's place while
        // its first word is awaited, and the room below the newest message (as a header, not a
        // bottom margin, it is part of the view's end that the jump to the newest reaches).
        header: Item {
            width: ListView.view.width
            height: (thinkingRow.item ? thinkingRow.height + conversation.spacing : 0) + 12
            // Made while a reply is awaited only: its dots and their animations are not needed
            // otherwise.
            Loader {
                id: thinkingRow
                active: pageState.thinking
                x: 16
                y: conversation.spacing
                sourceComponent: Row {
                    spacing: 10
                    Rectangle {
                        width: 32
                        height: 32
                        radius: 8
                        color: page.accent
                        Text { anchors.centerIn: parent; text: pageState.chatName.charAt(0); color: "white"; font.pixelSize: 15; font.bold: true }
                    }
                    Rectangle {
                        objectName: "thinkingIndicator"
                        width: 64
                        height: 40
                        radius: 14
                        color: page.dark ? "#1F1F1F" : "#F2F3F5"
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            Repeater {
                                model: 3
                                Rectangle {
                                    id: dot
                                    required property int index
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: "#8A8A8A"
                                    SequentialAnimation on opacity {
                                        running: pageState.thinking
                                        loops: Animation.Infinite
                                        PauseAnimation { duration: dot.index * 160 }
                                        NumberAnimation { from: 0.3; to: 1; duration: 320 }
                                        NumberAnimation { from: 1; to: 0.3; duration: 320 }
                                        PauseAnimation { duration: (2 - dot.index) * 160 }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Text {
            anchors.centerIn: parent
            visible: conversation.count === 0
            text: page.zh ? "暂无消息" : "No messages here yet"
            color: "#8A8A8A"
            font.pixelSize: 15
        }
    }

    Column {
        id: bottomBars
        anchors.bottom: parent.bottom
        width: parent.width
        // Stop and retry in their own row between the conversation and the input: they never
        // cover the reply.
        Item {
            objectName: "replyControls"
            visible: pageState.stopVisible || pageState.retryVisible
            width: parent.width
            implicitHeight: 46
            Button {
                id: stopRetry
                objectName: "stopRetry"
                anchors.centerIn: parent
                height: 34
                text: pageState.retryVisible ? "⟳  " + NorvoLocalManager.texts.regenerate : "■  " + NorvoLocalManager.texts.regenerateStop
                onClicked: pageState.retryVisible ? pageState.retry() : pageState.stop()
                contentItem: Text {
                    text: stopRetry.text
                    color: ThemeHost.colors.textColor
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 120
                    radius: 17
                    color: stopRetry.down ? ThemeHost.colors.fieldColor : (page.dark ? "#1F1F1F" : "white")
                    border.color: ThemeHost.colors.dividerColor
                }
            }
        }
        // The edit of the last question, and an export that takes a while, above the input line.
        Rectangle {
            objectName: "editingBar"
            visible: pageState.editingMessageId.length > 0
            width: parent.width
            implicitHeight: 32
            color: page.dark ? "#1F2A3D" : "#EAF1FE"
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: cancelEdit.left
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: NorvoLocalManager.texts.messageEditing
                color: ThemeHost.colors.textColor
                font.pixelSize: 13
            }
            MouseArea {
                id: cancelEdit
                objectName: "cancelEdit"
                anchors.right: parent.right
                width: cancelEditText.implicitWidth + 24
                height: parent.height
                cursorShape: Qt.PointingHandCursor
                onClicked: { pageState.cancelEditing(); input.clear() }
                Text { id: cancelEditText; anchors.centerIn: parent; text: NorvoLocalManager.texts.messageEditCancel; color: page.accent; font.pixelSize: 13 }
            }
        }
        Rectangle {
            objectName: "exportProgress"
            visible: pageState.exportProgressVisible
            width: parent.width
            implicitHeight: 30
            color: page.dark ? "#1A1A1A" : "#F7F7F8"
            // The bar is made when an export shows it.
            Loader {
                active: parent.visible
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width / 3
                sourceComponent: ProgressBar { value: pageState.exportProgress }
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: NorvoLocalManager.texts.exportProgress.arg(Math.round(pageState.exportProgress * 100))
                color: ThemeHost.colors.secondaryTextColor
                font.pixelSize: 12
            }
        }

        Rectangle {
            width: parent.width
            implicitHeight: Math.max(56, inputScroller.height + 20)
            color: page.dark ? "#1A1A1A" : "#F7F7F8"
            Rectangle { width: parent.width; height: 0.5; color: ThemeHost.colors.dividerColor }
            // The box grows with its text up to 40 % of the pane, then scrolls inside.
            ScrollView {
                id: inputScroller
                objectName: "inputScroller"
                // Whole pixels, as a layout would place it: the conversation's height follows.
                x: 12
                y: Math.round((parent.height - height) / 2)
                width: parent.width - 12 - 8 - (sendButton.visible ? sendButton.width + 8 : 0)
                height: Math.round(Math.min(input.implicitHeight, page.height * 0.4))
                TextArea {
                    id: input
                    objectName: "input"
                    placeholderText: page.zh ? "输入文本" : "Message"
                    placeholderTextColor: ThemeHost.colors.secondaryTextColor
                    wrapMode: TextArea.Wrap
                    color: ThemeHost.colors.textColor
                    font.pixelSize: 15
                    background: null
                    // Return sends or starts a new line as the send key setting says.
                    Keys.onReturnPressed: (event) => page.returnPressed(event)
                    Keys.onEnterPressed: (event) => page.returnPressed(event)
                    onTextChanged: pageState.draft = text
                    Component.onCompleted: {
                        text = pageState.draft
                        cursorPosition = length
                    }
                }
            }
            MouseArea {
                id: sendButton
                objectName: "sendButton"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 10
                visible: !pageState.sending && input.text.length > 0
                width: 35
                height: 35
                cursorShape: Qt.PointingHandCursor
                onClicked: page.sendInput()
                LocalAssetImage { width: 35; height: 35; name: "send"; enabled: false }
            }
        }
    }

    function returnPressed(event) {
        if (!DeviceSettings.sendsOnReturn(event.modifiers)) {
            // A new line. The text area does not take a Return with Ctrl or Shift as one itself.
            if (event.modifiers !== Qt.NoModifier)
                input.insert(input.cursorPosition, "\n")
            else
                event.accepted = false
            return
        }
        page.sendInput()
    }

    // The newest question goes into the message box; sending it replaces it.
    function editMessage(messageId) {
        input.text = pageState.startEditing(messageId)
        input.cursorPosition = input.length
        input.forceActiveFocus()
    }

    function sendInput() {
        if (pageState.sending || input.text.length === 0)
            return
        const text = input.text
        input.clear()
        pageState.send(text)
    }

    // Over the conversation's corner whenever the newest message is out of view.
    Rectangle {
        objectName: "jumpToLatest"
        visible: pageState.jumpToLatestVisible && conversation.count > 0
        x: conversation.x + conversation.width - width - 20
        y: conversation.y + conversation.height - height - 12
        width: 40
        height: 40
        radius: 20
        color: page.dark ? "#2A2A2A" : "white"
        border.color: ThemeHost.colors.dividerColor
        Text {
            anchors.centerIn: parent
            text: "↓"
            color: ThemeHost.colors.textColor
            font.pixelSize: 20
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: pageState.jumpToLatest()
        }
    }
}
