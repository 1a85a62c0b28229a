set(chat_SOURCES
    ChatMessageListModel.cpp ChatMessageListModel.h
    ChatPageState.cpp ChatPageState.h
    ChatRecord.cpp ChatRecord.h
    ChatRoute.h
    MessageBuilder.cpp MessageBuilder.h
    NorvoMessage.cpp NorvoMessage.h
    OpenAiStreamParser.cpp OpenAiStreamParser.h
    NorvoStreamMessage.cpp NorvoStreamMessage.h
    ServiceStreamDecoder.cpp ServiceStreamDecoder.h
    ServiceStreamFramer.cpp ServiceStreamFramer.h
)
