set(chat_SOURCES
    ChatMessageListModel.cpp ChatMessageListModel.h
    ChatDrafts.cpp ChatDrafts.h
    ChatModelSettings.cpp ChatModelSettings.h
    ChatText.cpp ChatText.h
    LinkPreview.cpp LinkPreview.h
    LinkPreviewFetcher.cpp LinkPreviewFetcher.h
    CodeHighlighter.cpp CodeHighlighter.h
    MarkdownBlockModel.cpp MarkdownBlockModel.h
    MarkdownBlocks.cpp MarkdownBlocks.h
    MarkdownDocument.cpp MarkdownDocument.h
    ReplySelection.cpp ReplySelection.h
    ChatExporter.cpp ChatExporter.h
    ChatExportFormat.cpp ChatExportFormat.h
    ChatPageState.cpp ChatPageState.h
    ChatRecord.cpp ChatRecord.h
    ChatRoute.h
    MessageBuilder.cpp MessageBuilder.h
    NorvoMessage.cpp NorvoMessage.h
)
set(chat_QML
    ChatModelSection.qml
    ChatPage.qml
    CodeBlock.qml
    LinkPreviewCard.qml
    MarkdownMessage.qml
    MessageToolbar.qml
)
