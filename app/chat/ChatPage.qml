import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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
        onJumpToBottom: conversation.positionViewAtBeginning()
        onFocusRequested: (row) => conversation.positionViewAtIndex(row, ListView.Center)
        onSettingsSaved: if (page.settingsId >= 0) Dialogs.close(page.settingsId)
    }
    property int settingsId: -1

    // The message text size: Ctrl+Plus (or Ctrl+=), Ctrl+Minus, Ctrl+0. Only the chat on screen
    // listens, so that screens kept below it do not make the keys ambiguous.
    Shortcut {
        enabled: page.visible
        sequences: [StandardKey.ZoomIn, "Ctrl+="]
        onActivated: DeviceSettings.growTextSize()
    }
    Shortcut {
        enabled: page.visible
        sequences: [StandardKey.ZoomOut]
        onActivated: DeviceSettings.shrinkTextSize()
    }
    Shortcut {
        enabled: page.visible
        sequence: "Ctrl+0"
        onActivated: DeviceSettings.resetTextSize()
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
        NavigationIcon {
            objectName: "backButton"
            visible: page.showBack
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            kind: "back"
            color: ThemeHost.colors.textColor
            onClicked: XRouter.popRoute(page.routeKey)
        }
        MouseArea {
            objectName: "titleArea"
            anchors.centerIn: parent
            width: parent.width - 2 * Math.max(clearButton.width + 8, 48)
            height: parent.height
            cursorShape: Qt.PointingHandCursor
            onClicked: page.settingsId = Dialogs.showNorvoContentDialog(settingsPanel, {}, page.dark ? "#131313" : "white")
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
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Shown while the database refuses messages: they wait in memory until it takes them.
        Rectangle {
            objectName: "unsavedBanner"
            visible: pageState.unsavedBannerVisible
            Layout.fillWidth: true
            implicitHeight: bannerRow.implicitHeight + 16
            color: page.dark ? "#4A2A10" : "#FFF1DC"
            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 8
                Column {
                    Layout.fillWidth: true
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
                    objectName: "unsavedRetry"
                    text: NorvoLocalManager.texts.storageRetry
                    flat: true
                    onClicked: pageState.retrySaving()
                }
            }
        }

        ListView {
            id: conversation
            objectName: "conversation"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.messageModel
            verticalLayoutDirection: ListView.BottomToTop
            spacing: 14
            topMargin: 12
            bottomMargin: 12
            onMovementStarted: input.focus = false
            // Bottom to top: the top (y beginning) is the oldest message shown. Reaching it loads
            // the next older page, and so does a page short enough to leave the top in view.
            onAtYBeginningChanged: pageState.topInView(atYBeginning)
            onCountChanged: Qt.callLater(conversation.reportTopAfterLayout)
            function reportTopAfterLayout() {
                forceLayout()
                pageState.topInView(atYBeginning)
            }
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: bubbleRow
                required property int index
                required property string messageId
                required property string text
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
                width: ListView.view.width
                implicitHeight: headerHeight + (isUser ? userBubble.height : agentColumn.implicitHeight)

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
                    text: bubbleRow.createdAt > 0 ? Qt.formatDateTime(new Date(bubbleRow.createdAt), "yyyy-MM-dd hh:mm") : ""
                    color: "#8A8A8A"
                    font.pixelSize: 12
                }

                Rectangle {
                    id: userBubble
                    visible: bubbleRow.isUser
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    y: Math.max(0, bubbleRow.headerHeight)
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
                        text: bubbleRow.isUser ? bubbleRow.text : ""
                        color: "white"
                        font.pixelSize: bubbleRow.onlyEmoji ? 40 : DeviceSettings.messageFontSize
                    }
                }

                Row {
                    id: agentColumn
                    visible: !bubbleRow.isUser
                    x: 16
                    y: Math.max(0, bubbleRow.headerHeight)
                    spacing: 10
                    Rectangle {
                        opacity: bubbleRow.grouped ? 0 : 1
                        width: 32
                        height: 32
                        radius: 8
                        color: page.accent
                        Text { anchors.centerIn: parent; text: bubbleRow.avatarLetter; color: "white"; font.pixelSize: 15; font.bold: true }
                    }
                    Rectangle {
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
                                active: !bubbleRow.isUser
                                sourceComponent: bubbleRow.onlyEmoji ? emojiText : markdownText
                                Component {
                                    id: markdownText
                                    MarkdownMessage {
                                        width: agentBody.width
                                        text: bubbleRow.text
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
                            LinkPreviewCard {
                                objectName: "linkPreview"
                                width: parent.width
                                preview: bubbleRow.previewData
                                dark: page.dark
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

            Text {
                anchors.centerIn: parent
                visible: conversation.count === 0
                text: page.zh ? "暂无消息" : "No messages here yet"
                color: "#8A8A8A"
                font.pixelSize: 15
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Math.max(56, input.implicitHeight + 20)
            color: page.dark ? "#1A1A1A" : "#F7F7F8"
            Rectangle { width: parent.width; height: 0.5; color: ThemeHost.colors.dividerColor }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                spacing: 8
                TextArea {
                    id: input
                    objectName: "input"
                    Layout.fillWidth: true
                    Layout.maximumHeight: 140
                    placeholderText: page.zh ? "输入文本" : "Message"
                    wrapMode: TextArea.Wrap
                    color: ThemeHost.colors.textColor
                    font.pixelSize: 15
                    background: null
                    // Return sends or starts a new line as the send key setting says.
                    Keys.onReturnPressed: (event) => page.returnPressed(event)
                    Keys.onEnterPressed: (event) => page.returnPressed(event)
                }
                MouseArea {
                    objectName: "sendButton"
                    visible: !pageState.sending && input.text.length > 0
                    Layout.preferredWidth: 35
                    Layout.preferredHeight: 35
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.sendInput()
                    LocalAssetImage { width: 35; height: 35; name: "send"; enabled: false }
                }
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

    function sendInput() {
        if (pageState.sending || input.text.length === 0)
            return
        const text = input.text
        input.clear()
        pageState.send(text)
    }

    // Stop and retry, floating above the input line.
    Button {
        objectName: "stopRetry"
        visible: pageState.stopVisible || pageState.retryVisible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 76
        height: 34
        flat: false
        text: pageState.retryVisible ? "⟳  " + NorvoLocalManager.texts.regenerate : "■  " + NorvoLocalManager.texts.regenerateStop
        onClicked: pageState.retryVisible ? pageState.retry() : pageState.stop()
    }

    Component {
        id: settingsPanel
        Rectangle {
            readonly property bool showPrompt: pageState.promptTitle.length > 0
            implicitWidth: 480
            implicitHeight: settingsColumn.implicitHeight + 40
            radius: 10
            color: page.dark ? "#131313" : "white"
            // Taller than the window (the own-key model choice adds to it): the content scrolls.
            Flickable {
                id: settingsScroller
                objectName: "settingsScroller"
                anchors.fill: parent
                contentWidth: width
                contentHeight: settingsColumn.implicitHeight + 40
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {}
                ColumnLayout {
                    id: settingsColumn
                    x: 20
                    y: 20
                    width: settingsScroller.width - 40
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        Text { Layout.fillWidth: true; text: NorvoLocalManager.texts.setting; color: ThemeHost.colors.textColor; font.pixelSize: 18; font.bold: true }
                        NavigationIcon { kind: "close"; color: ThemeHost.colors.textColor; onClicked: Dialogs.close(page.settingsId) }
                    }
                    Text { visible: showPrompt; text: "Prompt"; color: ThemeHost.colors.textColor; font.pixelSize: 14; font.bold: true }
                    Rectangle {
                        visible: showPrompt
                        Layout.fillWidth: true
                        implicitHeight: 40
                        radius: 8
                        color: ThemeHost.colors.fieldColor
                        Text { anchors.left: parent.left; anchors.leftMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: pageState.promptTitle; color: ThemeHost.colors.textColor; font.pixelSize: 14 }
                        Text { anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: "›"; color: ThemeHost.colors.secondaryTextColor; font.pixelSize: 20 }
                        MouseArea { objectName: "settingsPromptRow"; anchors.fill: parent; onClicked: { Dialogs.close(page.settingsId); pageState.openPromptEditor() } }
                    }
                    Text { text: NorvoLocalManager.texts.limitation; color: ThemeHost.colors.textColor; font.pixelSize: 14; font.bold: true }
                    RowLayout {
                        Layout.fillWidth: true
                        Text { Layout.fillWidth: true; text: "max_tokens"; color: ThemeHost.colors.textColor; font.pixelSize: 14 }
                        Rectangle {
                            implicitWidth: tokensText.implicitWidth + 20
                            implicitHeight: 28
                            radius: 6
                            color: ThemeHost.colors.fieldColor
                            Text { id: tokensText; anchors.centerIn: parent; text: pageState.maxTokens; color: ThemeHost.colors.textColor; font.pixelSize: 14 }
                        }
                    }
                    Slider {
                        id: slider
                        Layout.fillWidth: true
                        from: 0
                        to: 1
                        value: pageState.sliderPosition
                        onMoved: pageState.setSliderPosition(value)
                        background: Rectangle {
                            x: slider.leftPadding
                            y: slider.topPadding + slider.availableHeight / 2 - 2
                            width: slider.availableWidth
                            height: 4
                            radius: 2
                            color: ThemeHost.colors.trackColor
                            Rectangle { width: slider.visualPosition * parent.width; height: parent.height; radius: 2; color: page.accent }
                        }
                    }
                    Text { Layout.fillWidth: true; wrapMode: Text.Wrap; text: NorvoLocalManager.texts.maxTokens; color: ThemeHost.colors.secondaryTextColor; font.pixelSize: 12 }
                    ChatModelSection { Layout.fillWidth: true; settings: pageState.modelSettings }
                    PanelButton { objectName: "settingsSave"; Layout.fillWidth: true; text: NorvoLocalManager.texts.save; onClicked: pageState.saveMaxTokens() }
                }
            }
        }
    }
}
