set(chat_SOURCES
    ChatMessageListModel.cpp ChatMessageListModel.h
    ChatDrafts.cpp ChatDrafts.h
    ChatModelSettings.cpp ChatModelSettings.h
    ChatText.cpp ChatText.h
    GrowingText.cpp GrowingText.h
    LinkPreview.cpp LinkPreview.h
    LinkPreviewFetcher.cpp LinkPreviewFetcher.h
    CodeHighlighter.cpp CodeHighlighter.h
    MarkdownBlockModel.cpp MarkdownBlockModel.h
    MarkdownBlocks.cpp MarkdownBlocks.h
    MarkdownDocument.cpp MarkdownDocument.h
    ReplyRowLayout.cpp ReplyRowLayout.h
    ReplySelection.cpp ReplySelection.h
    ChatExporter.cpp ChatExporter.h
    ChatExportJob.cpp ChatExportJob.h
    ChatExportFormat.cpp ChatExportFormat.h
    CatalogueText.h
    ChatPageState.cpp ChatPageState.h
    ChatRecord.cpp ChatRecord.h
    ChatRoute.h
    ChatSettings.cpp ChatSettings.h
    DirectRoute.cpp DirectRoute.h
    MessageBuilder.cpp MessageBuilder.h
    MessageEditing.cpp MessageEditing.h
    MessagePages.cpp MessagePages.h
    ReplyLinkPreviews.cpp ReplyLinkPreviews.h
    ReplyRoute.cpp ReplyRoute.h
    SingleReplyRoute.cpp SingleReplyRoute.h
    StreamedServiceRoute.cpp StreamedServiceRoute.h
    UnsavedBanner.cpp UnsavedBanner.h
    NorvoMessage.cpp NorvoMessage.h
)
set(chat_QML
    ChatModelSection.qml
    ChatPage.qml
    ChatSettingsPanel.qml
    CodeBlock.qml
    LinkPreviewCard.qml
    MarkdownMessage.qml
    MessageToolbar.qml
)
